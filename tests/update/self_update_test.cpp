// The configuration download, the version check and the swap, against a loopback server that
// serves signed, unsigned, wrongly signed, other-build and cut-short files; and the new build's
// "/u" handling against real processes.
#include "update/self_update.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "support/loopback_server.h"
#include "support/sleepers.h"
#include "support/temp_folder.h"
#include "sys/codepage.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/processes.h"
#include "sys/program_build.h"
#include "sys/prompts.h"
#include "sys/registry.h"
#include "update/update_config.h"
#include "update/update_fixture.h"

namespace nox::update {
namespace {

using test::LoopbackServer;
using test_support::CarrierBytes;
using test_support::ScriptedPrompts;

constexpr wchar_t kOwnBuild[] = L"0908213";
constexpr wchar_t kNewBuild[] = L"0908214";

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class SelfUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_program_ = CarrierBytes(kOwnBuild);
    ASSERT_FALSE(old_program_.empty());
    ASSERT_TRUE(test::WriteTestFile(program_, old_program_));
  }

  // Announces `build` at `path` of the server and runs the check.
  std::int32_t Update(const std::string& build, const std::string& path, int answer) {
    EXPECT_TRUE(test::WriteTestFile(config_, "[MyUpDate]\r\nBuild=" + build + "\r\nExe=" + server_.AddressWithPort(path) + "\r\n"));
    ScriptedPrompts prompts(answer);
    std::atomic<std::int32_t> state{kUpdateChecking};
    CheckVersionAndUpdate(config_, program_, kOwnBuild, &state);
    asked_ = prompts.asked().size();
    return state;
  }

  void ExpectOldProgramOnly() {
    EXPECT_EQ(test::ReadTestFile(program_), old_program_);
    EXPECT_FALSE(sys::PathExists(program_ + L"_new"));
    EXPECT_FALSE(sys::PathExists(program_ + L"_bak"));
    EXPECT_FALSE(sys::PathExists(program_ + L"_new.sig"));
  }

  LoopbackServer server_;
  test::TempFolder folder_;
  std::wstring program_ = folder_ / L"noxwatch.exe";
  std::wstring config_ = folder_ / L"udconf.ini";
  std::string old_program_;
  std::size_t asked_ = 0;
};

TEST_F(SelfUpdateTest, TheSameBuildIsNewestWithoutAQuestionAndNoIsDeclined) {
  EXPECT_EQ(Update("0908213", "/same.exe", sys::kAnswerYes), kUpdateNewest);
  EXPECT_EQ(asked_, 0u);
  EXPECT_EQ(Update("0908212", "/older.exe", sys::kAnswerNo), kUpdateDeclined);
  EXPECT_EQ(asked_, 1u);
  EXPECT_TRUE(server_.requests().empty());
  ExpectOldProgramOnly();
}

TEST_F(SelfUpdateTest, ASignedFileOfTheAnnouncedBuildIsSwappedIn) {
  server_.Serve("/new.exe", Ok(CarrierBytes(kNewBuild)));
  server_.Serve("/new.exe.sig", Ok(CarrierBytes(kNewBuild, L".sig")));
  ASSERT_TRUE(test::WriteTestFile(program_ + L"_bak", "a former backup"));
  EXPECT_EQ(Update("0908214", "/new.exe", sys::kAnswerYes), kUpdateDownloading);
  EXPECT_EQ(test::ReadTestFile(program_), CarrierBytes(kNewBuild));
  EXPECT_EQ(test::ReadTestFile(program_ + L"_bak"), old_program_);
  EXPECT_FALSE(sys::PathExists(program_ + L"_new"));
  EXPECT_FALSE(sys::PathExists(program_ + L"_new.sig"));
  std::wstring build;
  EXPECT_EQ(sys::ReadProgramBuild(program_, &build), kOk);
  EXPECT_EQ(build, kNewBuild);
}

TEST_F(SelfUpdateTest, EveryFileThatIsNotTheSignedAnnouncedBuildIsRefused) {
  const std::string cut = CarrierBytes(kNewBuild);
  const struct {
    const char* path;
    std::string file;
    std::string signature;  // empty: none served
  } cases[] = {
      {"/unsigned.exe", Ok(CarrierBytes(kNewBuild)), ""},
      {"/other-key.exe", Ok(CarrierBytes(kNewBuild)), CarrierBytes(kNewBuild, L".othersig")},
      // Validly signed, but an older build than the one announced.
      {"/other-build.exe", Ok(CarrierBytes(kOwnBuild)), CarrierBytes(kOwnBuild, L".sig")},
      {"/cut-short.exe", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(cut.size()) + "\r\n\r\n" + cut.substr(0, cut.size() / 2),
       CarrierBytes(kNewBuild, L".sig")},
  };
  for (const auto& c : cases) {
    server_.Serve(c.path, c.file);
    if (!c.signature.empty()) server_.Serve(std::string(c.path) + ".sig", Ok(c.signature));
    ASSERT_TRUE(test::WriteTestFile(program_ + L"_new", "a former download"));
    EXPECT_EQ(Update("0908214", c.path, sys::kAnswerYes), kUpdateDownloadFailed) << c.path;
    ExpectOldProgramOnly();
  }
}

TEST_F(SelfUpdateTest, AFailedSwapKeepsTheProgramFile) {
  server_.Serve("/new.exe", Ok(CarrierBytes(kNewBuild)));
  server_.Serve("/new.exe.sig", Ok(CarrierBytes(kNewBuild, L".sig")));
  for (const int failing_move : {1, 2}) {
    sys::ScopedFault move_fails(sys::FaultOp::kMoveFile, failing_move, false, 19);
    EXPECT_EQ(Update("0908214", "/new.exe", sys::kAnswerYes), kUpdateSwapFailed) << failing_move;
    ExpectOldProgramOnly();
  }
}

TEST_F(SelfUpdateTest, TheConfigurationComesThroughTheFallbackOrNotAtAll) {
  server_.Serve("/udconf.ini", Ok("[MyUpDate]\r\nBuild=0908214\r\n"));
  // The port in the address defeats the program's own client; the platform's downloader follows it.
  EXPECT_EQ(DownloadConfiguration(sys::AnsiToWide(server_.AddressWithPort("/udconf.ini")), config_), 1);
  EXPECT_EQ(ReadConfigValue(config_, L"MyUpDate", L"Build"), L"0908214");
  EXPECT_EQ(ReadConfigValue(config_, L"MyUpDate", L"Exe"), L"no");
  // A configuration left from an earlier start is no answer from the server.
  sys::ScopedFault no_fallback(sys::FaultOp::kUrlDownload, 1, true, 12029);
  EXPECT_EQ(DownloadConfiguration(sys::AnsiToWide(server_.AddressWithPort("/udconf.ini")), config_), 0);
  static_cast<void>(sys::RemoveFile(config_));
  EXPECT_EQ(DownloadConfiguration(sys::AnsiToWide(server_.AddressWithPort("/udconf.ini")), config_), 0);
  EXPECT_FALSE(sys::PathExists(config_));
}

TEST(UpdateConfigTest, TheBuiltInAddressNamesAReservedHostUnlessConfigured) {
  static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, kUpdateSettingsKey));
  EXPECT_EQ(ConfigurationAddress(), L"http:\\\\update.example/qeldk/usb/prockillconfig.txt");
  sys::RegistryKey key;
  ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kUpdateSettingsKey, &key), kOk);
  ASSERT_EQ(key.SetString(kConfigAddressValue, L"http://127.0.0.1:8080/udconf.ini"), kOk);
  EXPECT_EQ(ConfigurationAddress(), L"http://127.0.0.1:8080/udconf.ini");
  key = sys::RegistryKey();
  EXPECT_EQ(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, kUpdateSettingsKey), kOk);
}

class FinishUpdateTest : public ::testing::Test {
 protected:
  void TearDown() override { sleepers_.EndAll(); }

  test::Sleepers sleepers_;
  test::TempFolder folder_;
  std::wstring program_ = folder_ / L"noxwatch.exe";
};

TEST_F(FinishUpdateTest, EndsTheOldProgramAndRemovesItsBackup) {
  // The old program runs from the file that the swap then renamed to the backup.
  const std::uint32_t old_id = sleepers_.Start(program_);
  ASSERT_NE(old_id, 0u);
  ASSERT_EQ(sys::MoveFileTo(program_, program_ + L"_bak", false), kOk);
  ScriptedPrompts prompts(sys::kAnswerOk);
  EXPECT_EQ(FinishUpdate({L"noxwatch", L"/u", std::to_wstring(old_id)}, program_), 1);
  EXPECT_EQ(prompts.asked(), std::vector<std::wstring>{L"当前专杀升级为最新版本！"});
  EXPECT_FALSE(sys::PathExists(program_ + L"_bak"));
  std::wstring image;
  EXPECT_TRUE(test::WaitFor([&] { return Failed(sys::GetProcessImagePath(old_id, &image)); }));
}

TEST_F(FinishUpdateTest, LeavesOtherProcessesAndTheBackupAlone) {
  const std::uint32_t other_id = sleepers_.Start(folder_ / L"other.exe");
  ASSERT_NE(other_id, 0u);
  ASSERT_TRUE(test::WriteTestFile(program_ + L"_bak", "backup"));
  ScriptedPrompts prompts(sys::kAnswerOk);
  const struct {
    std::vector<std::wstring> arguments;
  } cases[] = {
      {{L"noxwatch", L"/u", std::to_wstring(other_id)}},
      {{L"noxwatch", L"/u", L"4"}},
      {{L"noxwatch", L"/u", L"0", L"/u", std::to_wstring(other_id)}},
      {{L"noxwatch", L"/U", std::to_wstring(other_id)}},
      {{L"noxwatch", L"/u"}},
      {{L"noxwatch", L"/report", L"r.json"}},
      {{L"noxwatch", L"/u", std::to_wstring(sys::CurrentProcessId())}},
  };
  for (const auto& c : cases) EXPECT_EQ(FinishUpdate(c.arguments, program_), 0);
  EXPECT_TRUE(prompts.asked().empty());
  EXPECT_TRUE(sys::PathExists(program_ + L"_bak"));
  std::wstring image;
  EXPECT_EQ(sys::GetProcessImagePath(other_id, &image), kOk);
}

}  // namespace
}  // namespace nox::update
