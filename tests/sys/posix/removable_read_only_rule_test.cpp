// The udev rule behind the write-protection switch on Linux, in the test's own rules folder
// (NOXWATCH_UDEV_RULES_FOLDER): the file written is the one the package ships, removal takes
// that file alone, only the program's own text counts as in force, and a folder that cannot take
// the rule changes nothing. The tests run as root, who may write any folder, so a folder without
// that right is a path through a regular file or the fault seam.
#include "sys/removable_read_only_rule.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "support/process_environment.h"
#include "sys/fault.h"

namespace nox::sys {
namespace {

namespace fs = std::filesystem;

constexpr char kRuleName[] = "80-noxwatch-read-only.rules";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every entry of the folder with its content ("<folder>" for a folder).
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    contents[entry.path().filename().string()] = entry.is_directory() ? "<folder>" : ReadAll(entry.path());
  }
  return contents;
}

class RemovableReadOnlyRuleTest : public testing::Test {
 protected:
  // The folder of the test environment, emptied before and after.
  void SetUp() override {
    fs::remove_all(folder_);
    fs::create_directory(folder_);
  }
  void TearDown() override { SetUp(); }

  const fs::path folder_ = std::getenv("NOXWATCH_UDEV_RULES_FOLDER");
  const fs::path rule_ = folder_ / kRuleName;
  const std::string shipped_ = ReadAll(NOX_SHIPPED_READ_ONLY_RULE);
};

TEST_F(RemovableReadOnlyRuleTest, OnWritesTheShippedRuleAndOffRemovesItAlone) {
  ASSERT_NE(shipped_, "");
  // Others' rules, and names close to the program's own.
  const std::map<std::string, std::string> others{{"70-other.rules", "KERNEL==\"sd*\"\n"},
                                                  {std::string(kRuleName) + ".bak", "kept"},
                                                  {"80-noxwatch-read-only.rules.d", "<folder>"}};
  for (const auto& [name, text] : others) {
    if (text == "<folder>") {
      fs::create_directory(folder_ / name);
    } else {
      WriteAll(folder_ / name, text);
    }
  }
  EXPECT_EQ(RemovableReadOnlyRule(), ReadOnlyRule::kOff);

  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);  // a second switch-on finds the rule there already
    ASSERT_EQ(SetRemovableReadOnlyRule(true), kOk);
    std::map<std::string, std::string> expected = others;
    expected[kRuleName] = shipped_;
    EXPECT_EQ(Contents(folder_), expected);  // no temporary file left beside it
    struct stat st{};
    ASSERT_EQ(lstat(rule_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(RemovableReadOnlyRule(), ReadOnlyRule::kOn);
  }

  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);  // lifting a rule that is not there is no failure
    ASSERT_EQ(SetRemovableReadOnlyRule(false), kOk);
    EXPECT_EQ(Contents(folder_), others);
    EXPECT_EQ(RemovableReadOnlyRule(), ReadOnlyRule::kOff);
  }
}

TEST_F(RemovableReadOnlyRuleTest, OnlyTheProgramsOwnTextUnderItsNameIsInForce) {
  const fs::path elsewhere = folder_.parent_path() / "elsewhere.rules";
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"longer", [&] { WriteAll(rule_, shipped_ + "RUN+=\"/bin/true\"\n"); }},
      {"shorter", [&] { WriteAll(rule_, shipped_.substr(0, shipped_.size() - 1)); }},
      {"empty", [&] { WriteAll(rule_, ""); }},
      {"a link to the rule", [&] { WriteAll(elsewhere, shipped_), fs::create_symlink(elsewhere, rule_); }},
      {"a folder", [&] { fs::create_directory(rule_); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(rule_);
    c.make();
    EXPECT_EQ(RemovableReadOnlyRule(), ReadOnlyRule::kOff);
  }
  // The name is the program's: switching on puts its own text in place of another.
  fs::remove_all(rule_);
  WriteAll(rule_, "# changed by hand\n");
  ASSERT_EQ(SetRemovableReadOnlyRule(true), kOk);
  EXPECT_EQ(ReadAll(rule_), shipped_);
  EXPECT_EQ(RemovableReadOnlyRule(), ReadOnlyRule::kOn);
  fs::remove(elsewhere);
}

TEST_F(RemovableReadOnlyRuleTest, AChangeTheFolderDoesNotTakeChangesNothing) {
  const fs::path file = folder_ / "a-file";
  const std::string by_hand = "# changed by hand\n";
  const struct {
    const char* what;
    const char* before;  // under the rule's name: null for nothing, else the text ("" for the program's)
    bool on;
    std::string rules_folder;  // empty: the test's own
    FaultOp fault;
    Status expected;
  } cases[] = {
      {"on, no rules folder", nullptr, true, (folder_ / "missing").string(), FaultOp::kCount,
       StatusFromWin32(win32_error::kPathNotFound)},
      {"on, a folder beneath a file", nullptr, true, (file / "rules.d").string(), FaultOp::kCount,
       StatusFromWin32(win32_error::kPathNotFound)},
      {"on, not root", nullptr, true, "", FaultOp::kWriteFile, StatusFromWin32(win32_error::kAccessDenied)},
      // The file there stays whole until the new one is complete.
      {"on over another text, the rename refused", by_hand.c_str(), true, "", FaultOp::kMoveFile,
       StatusFromWin32(win32_error::kAccessDenied)},
      {"off, not root", "", false, "", FaultOp::kDeleteFile, StatusFromWin32(win32_error::kAccessDenied)},
      {"off, a folder beneath a file", nullptr, false, (file / "rules.d").string(), FaultOp::kCount,
       StatusFromWin32(win32_error::kPathNotFound)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    WriteAll(file, "not a folder");
    if (c.before != nullptr) WriteAll(rule_, *c.before ? c.before : shipped_);
    const std::map<std::string, std::string> before = Contents(folder_);
    const ReadOnlyRule state = RemovableReadOnlyRule();
    {
      test::ScopedEnvironmentVariable rules("NOXWATCH_UDEV_RULES_FOLDER",
                                            c.rules_folder.empty() ? folder_.string() : c.rules_folder);
      if (c.fault != FaultOp::kCount) ArmFault(c.fault, 1, false, win32_error::kAccessDenied);
      EXPECT_EQ(SetRemovableReadOnlyRule(c.on), c.expected);
      DisarmFaults();
    }
    EXPECT_EQ(Contents(folder_), before);
    EXPECT_EQ(RemovableReadOnlyRule(), state);
  }
}

TEST_F(RemovableReadOnlyRuleTest, AReloadThatCannotRunDoesNotUndoTheSwitch) {
  const ScopedFault no_program(FaultOp::kStartProgram, 1, true, win32_error::kFileNotFound);
  ASSERT_EQ(SetRemovableReadOnlyRule(true), kOk);
  EXPECT_EQ(RemovableReadOnlyRule(), ReadOnlyRule::kOn);
  ASSERT_EQ(SetRemovableReadOnlyRule(false), kOk);
  EXPECT_EQ(RemovableReadOnlyRule(), ReadOnlyRule::kOff);
}

// udev's own check of a rule file came with its "verify" command; older udev has none.
TEST_F(RemovableReadOnlyRuleTest, UdevAcceptsTheRule) {
  ASSERT_EQ(SetRemovableReadOnlyRule(true), kOk);
  if (system("udevadm verify --help >/dev/null 2>&1") != 0) GTEST_SKIP() << "no udevadm verify here";
  const std::string command = "udevadm verify '" + rule_.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  EXPECT_EQ(pclose(pipe), 0) << output;
}

}  // namespace
}  // namespace nox::sys
