// The SQLite registry store itself: where it lives, what its file holds, how it treats a
// file that is not a store, and several processes writing at once. Each test points
// NOXWATCH_REGISTRY at a store file of its own and puts the previous one back afterwards.
#include "sys/posix/registry_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sys/registry.h"

namespace nox::sys::posix {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps an environment variable's value and restores it when it leaves scope.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_ = value != nullptr;
    if (had_) value_ = value;
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};

class RegistryStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/noxwatch-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ReopenRegistryStore();  // before the environment goes back, so no one keeps our file
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Makes the store at `path` the one in use.
  void UseStore(const fs::path& path) {
    setenv("NOXWATCH_REGISTRY", path.c_str(), 1);
    ReopenRegistryStore();
  }

  ScopedEnv saved_store_{"NOXWATCH_REGISTRY"};
  fs::path dir_;
};

TEST_F(RegistryStoreTest, DefaultPathFollowsXdgStateHome) {
  ScopedEnv xdg("XDG_STATE_HOME"), home("HOME");
  unsetenv("NOXWATCH_REGISTRY");
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_STATE_HOME", "/var/state", 1);
  EXPECT_EQ(RegistryStorePath(), "/var/state/noxwatch/registry.sqlite3");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(RegistryStorePath(), "/home/someone/.local/state/noxwatch/registry.sqlite3");
  setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(RegistryStorePath(), "/home/someone/.local/state/noxwatch/registry.sqlite3");
  setenv("NOXWATCH_REGISTRY", "/srv/reg.db", 1);
  EXPECT_EQ(RegistryStorePath(), "/srv/reg.db");
}

TEST_F(RegistryStoreTest, CreatesMissingFoldersAndKeepsWindowsBytesInTheFile) {
  const fs::path store = dir_ / "state" / "noxwatch" / "registry.sqlite3";
  UseStore(store);
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, L"SOFTWARE\\Vardenic\\Noxwatch", &key), kOk);
  ASSERT_EQ(key.SetString(L"OldPath", L"E:\\x"), kOk);
  ReopenRegistryStore();  // the bytes below are on disk, not only in this process
  ASSERT_TRUE(fs::exists(store));

  // Another reader of the file (the boot-time tool) sees the value's bytes as Windows has them.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type, data FROM key_values WHERE name = 'OldPath'", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, 1));
  EXPECT_EQ(std::string(data, sqlite3_column_bytes(stmt, 1)), std::string("E\0:\0\\\0x\0\0\0", 10));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(RegistryStoreTest, EmptyFileBecomesAStore) {
  const fs::path store = dir_ / "empty.sqlite3";
  WriteBytes(store, "");
  UseStore(store);
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, L"Software\\A", &key), kOk);
  ASSERT_EQ(key.SetDword(L"n", 5), kOk);
  ReopenRegistryStore();
  std::uint32_t n = 0;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, L"software\\a", false, &key), kOk);
  ASSERT_EQ(key.QueryDword(L"N", &n), kOk);
  EXPECT_EQ(n, 5u);
  // The roots are separate trees.
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, L"Software\\A", false, &key),
            StatusFromWin32(win32_error::kFileNotFound));
}

// Writes a foreign SQLite database: one with a table of its own.
void WriteForeignDatabase(const fs::path& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE photos(id INTEGER, name TEXT); INSERT INTO photos VALUES(1, 'x');", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

constexpr char kGarbage[] = "MZ\x90\0garbage that is no database\xFF\xFE";

TEST_F(RegistryStoreTest, BadStoreIsReportedOnceAndNeverTouched) {
  const struct {
    const char* what;
    void (*make)(const fs::path&);
  } cases[] = {
      {"garbage", [](const fs::path& p) { WriteBytes(p, std::string(kGarbage, sizeof(kGarbage) - 1)); }},
      {"a database header with garbage after it",
       [](const fs::path& p) { WriteBytes(p, std::string("SQLite format 3\0", 16) + std::string(600, '\x5A')); }},
      {"another program's database", WriteForeignDatabase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path store = dir_ / "bad.sqlite3";
    c.make(store);
    const std::string before = ReadBytes(store);
    UseStore(store);

    testing::internal::CaptureStderr();
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, L"SOFTWARE", false, &key),
              StatusFromWin32(win32_error::kFileNotFound));
    EXPECT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, L"SOFTWARE\\x", &key), kFail);
    EXPECT_EQ(DeleteRegistryKey(RegistryRoot::kLocalMachine, L"SOFTWARE\\x"), kFail);
    EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, L"", false, &key), StatusFromWin32(win32_error::kFileNotFound));
    const std::string err = testing::internal::GetCapturedStderr();

    const std::size_t first = err.find(store.string());
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(store.string(), first + 1), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(store), before);
    ReopenRegistryStore();
    fs::remove(store);
  }
}

TEST_F(RegistryStoreTest, SeveralProcessesWriteAtOnce) {
  UseStore(dir_ / "shared.sqlite3");
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, L"Shared", &key), kOk);
  key = RegistryKey();
  ReopenRegistryStore();  // no connection may cross the fork

  constexpr int kWrites = 40;
  auto write_values = [](const wchar_t* prefix) {
    RegistryKey k;
    if (Failed(RegistryKey::Create(RegistryRoot::kLocalMachine, L"Shared\\Deeper", &k))) return false;
    for (int i = 0; i < kWrites; ++i) {
      if (Failed(k.SetDword(prefix + std::to_wstring(i), i))) return false;
    }
    return true;
  };
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) _exit(write_values(L"child") ? 0 : 1);
  EXPECT_TRUE(write_values(L"parent"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, L"Shared\\Deeper", false, &key), kOk);
  std::vector<std::wstring> names;
  ASSERT_EQ(key.ListValueNames(&names), kOk);
  EXPECT_EQ(names.size(), 2u * kWrites);
  std::vector<std::wstring> subkeys;
  RegistryKey shared;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, L"Shared", false, &shared), kOk);
  ASSERT_EQ(shared.ListSubkeyNames(&subkeys), kOk);
  EXPECT_EQ(subkeys, std::vector<std::wstring>{L"Deeper"});  // created once, not by both
}

}  // namespace
}  // namespace nox::sys::posix
