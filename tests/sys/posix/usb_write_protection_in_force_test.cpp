// The write-protection switch on Linux, where the udev rule in the rules folder is what is in
// force: IsUsbReadOnly (the page's box) and "/status" follow the rule file, not the registry's
// values, and a switch that the folder does not take shows why and changes nothing: not the rule,
// not the registry's values, and no install copy is made. The user's acknowledgement of each
// notice is recorded instead of shown, since no one is there to press OK.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/drive_status_command.h"
#include "app/usb_read_only_switch.h"
#include "settings/shortcut_installer.h"
#include "settings/usb_write_protection.h"
#include "support/install_cleanup.h"
#include "support/posix/host_path_of.h"
#include "support/process_environment.h"
#include "support/recorded_prompts.h"
#include "support/temp_folder.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/os_class.h"
#include "sys/path_rules.h"
#include "sys/prompts.h"
#include "sys/registry.h"
#include "sys/removable_read_only_rule.h"
#include "sys/shortcuts.h"

namespace nox {
namespace {

namespace fs = std::filesystem;

// Exercises the switch through two entry points, app::SetUsbReadOnly and ApplyUsbReadOnly, and
// compares the rule file, the two registry policy values, IsUsbReadOnly and the status report. The
// fixture holds what the tests share: the temporary folder, the recorded prompts and the rules
// folder taken from the environment. Each table row first puts its own starting state in place
// with asserted calls, since rows run one after another on the same rule file and registry.
const std::wstring kStoragePolicies = L"SYSTEM\\CurrentControlSet\\Control\\StorageDevicePolicies";
const std::wstring kRemovablePolicy =
    L"SOFTWARE\\Policies\\Microsoft\\Windows\\RemovableStorageDevices\\{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr wchar_t kRuleName[] = L"80-noxwatch-read-only.rules";


// A key that does not open and a value that cannot be read both give nullopt, which keeps "no
// value" apart from a stored 0: nullopt before a refused switch and 0 after it compare as a
// change.
std::optional<std::uint32_t> PolicyValue(const std::wstring& subkey, const wchar_t* name) {
  sys::RegistryKey key;
  std::uint32_t value = 0;
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, subkey, false, &key)) ||
      Failed(key.QueryDword(name, &value))) {
    return std::nullopt;
  }
  return value;
}

std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> PolicyValues() {
  return {PolicyValue(kStoragePolicies, L"WriteProtect"), PolicyValue(kRemovablePolicy, L"Deny_Write")};
}

// A file that does not open gives an empty string, so a rule that is absent both before and after
// a refused switch compares equal.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class UsbWriteProtectionInForceTest : public testing::Test {
 protected:
  // Gives SetUsbReadOnly a real file as its program, so that a missing source cannot be why no
  // install copy appears.
  void SetUp() override { ASSERT_TRUE(test::WriteTestFile(program_, "MZ")); }
  void TearDown() override {
    // Faults go first: a kDeleteFile fault still armed could refuse the rule's removal, which the
    // next call needs to switch protection off for the following test.
    sys::DisarmFaults();
    static_cast<void>(ApplyUsbReadOnly(0, os_class_));
    test::RemoveInstallCopy();
  }

  // What "/status" reports for the drive `root` ("E:\\\\" as JSON spells it): write-protected?
  bool StatusSaysWriteProtected(const std::string& root) {
    const std::wstring report = folder_ / L"status.json";
    EXPECT_EQ(app::RunStatusCommand({L"noxwatch", L"/status", L"/report", sys::posix::WideTextOf(test::HostPathOf(report))}),
              0);
    const std::string json = ReadAll(test::HostPathOf(report));
    const std::size_t drive = json.find("\"root\": \"" + root + "\"");
    EXPECT_NE(drive, std::string::npos) << json;
    // The search starts at the drive's own entry and takes the first flag after it, so the report
    // has to write "root" ahead of "write_protected" within an entry.
    const std::size_t flag = json.find("\"write_protected\": ", drive);
    EXPECT_NE(flag, std::string::npos) << json;
    // 19 is the length of the searched text, "write_protected" in its quotes (17) with the colon
    // and the space, so the comparison starts at the value itself.
    return json.compare(flag + 19, 4, "true") == 0;
  }

  test::RecordedPrompts prompts_;
  const int os_class_ = sys::GetOsClass();
  // Read once when the fixture is built, so it still names the test's own folder while a row
  // points the variable elsewhere.
  const fs::path rules_ = std::getenv("NOXWATCH_UDEV_RULES_FOLDER");
  test::TempFolder folder_;
  // Has to stay below folder_: members are initialised in the order they are declared, and this
  // one is built from it.
  const std::wstring program_ = folder_ / L"noxwatch";
};

TEST_F(UsbWriteProtectionInForceTest, TheRuleFileDecidesNotTheRegistry) {
  const struct {
    const char* what;
    std::uint32_t policy;
    const char* rule;  // null: no rule file; "ours": the program's own
    bool expected;
  } cases[] = {
      {"the registry says 1, no rule", 1, nullptr, false},
      {"the registry says 1, a rule changed by hand", 1, "# not the program's\n", false},
      {"the registry says 0, the program's rule", 0, "ours", true},
      {"neither", 0, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Called for rows without a rule too, where it clears what the row before left behind.
    ASSERT_EQ(sys::SetRemovableReadOnlyRule(c.rule != nullptr), kOk);
    // For the rule changed by hand, the program's rule is written first and then overwritten under
    // the same name, so only the content differs. The temporary stream closes at the end of the
    // statement, before anything reads the file.
    if (c.rule != nullptr && std::string(c.rule) != "ours") std::ofstream(rules_ / kRuleName) << c.rule;
    ASSERT_EQ(WriteUsbPolicy(c.policy, os_class_), kOk);
    // Shows that the registry value did arrive, so a false from IsUsbReadOnly in the first two
    // rows cannot come from a failed write.
    ASSERT_EQ(UsbPolicyReadOnly(os_class_), c.policy == 1);
    EXPECT_EQ(IsUsbReadOnly(os_class_), c.expected);
    EXPECT_EQ(StatusSaysWriteProtected("E:\\\\"), c.expected);
    EXPECT_FALSE(StatusSaysWriteProtected("F:\\\\")) << "the switch covers removable drives only";
  }
}

// Switching on has to write the rule and switching off has to delete it, so each "not root" row
// refuses just that operation. The row with value 0 starts protected and must still be protected
// afterwards.
TEST_F(UsbWriteProtectionInForceTest, ARefusedSwitchSaysWhyAndChangesNothing) {
  const std::wstring caption = L"无法更改U盘写保护!";
  const std::wstring no_rights = L"更改U盘写保护需要管理员(root)权限，当前状态没有改变!";
  const std::wstring cannot_write = L"无法写入系统的U盘写保护规则，当前状态没有改变!";
  // The path leads through a regular file, so no folder can be made there, even by root.
  const std::string beneath_a_file = (rules_.parent_path() / "a-file" / "rules.d").string();
  std::ofstream(rules_.parent_path() / "a-file") << "not a folder";
  const struct {
    const char* what;
    bool protected_before;
    std::int32_t value;
    std::string rules_folder;  // empty: the test's own
    sys::FaultOp fault;        // kCount: none
    std::wstring text;
  } cases[] = {
      {"on, not root", false, 1, "", sys::FaultOp::kWriteFile, no_rights},
      {"on, a rules folder that cannot be", false, 1, beneath_a_file, sys::FaultOp::kCount, cannot_write},
      {"off, not root", true, 0, "", sys::FaultOp::kDeleteFile, no_rights},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ApplyUsbReadOnly(c.protected_before ? 1 : 0, os_class_), kOk);
    ASSERT_EQ(IsUsbReadOnly(os_class_), c.protected_before);
    prompts_.Clear();
    // Taken after the starting state is set, because setting it may itself change the values and
    // the rule.
    const auto policy_before = PolicyValues();
    const std::string rule_before = ReadAll(rules_ / kRuleName);
    // The page's box, then the same change as opening the USB drives makes it.
    Status status = kOk;
    Status applied = kOk;
    {
      // Lives only for this block: the checks below need the variable to name the test's own
      // folder again.
      test::ScopedEnvironmentVariable folder("NOXWATCH_UDEV_RULES_FOLDER",
                                             c.rules_folder.empty() ? rules_.string() : c.rules_folder);
      if (c.fault != sys::FaultOp::kCount) sys::ArmFault(c.fault, 1, false, win32_error::kAccessDenied);
      status = app::SetUsbReadOnly(c.value, os_class_, program_);
      // Armed anew, so that the second call meets a refusal of its own whatever the first one used
      // up.
      if (c.fault != sys::FaultOp::kCount) sys::ArmFault(c.fault, 1, false, win32_error::kAccessDenied);
      applied = ApplyUsbReadOnly(static_cast<std::uint32_t>(c.value), os_class_);
      sys::DisarmFaults();
    }
    EXPECT_TRUE(Failed(status));
    EXPECT_TRUE(Failed(applied));
    // Two calls fail but the list must hold exactly one prompt, so a notice from both of them
    // would fail here.
    EXPECT_EQ(prompts_.shown(), (std::vector<test::ShownPrompt>{{c.text, caption, sys::kPromptOk | sys::kPromptIconError}}));
    EXPECT_EQ(IsUsbReadOnly(os_class_), c.protected_before);
    EXPECT_EQ(ReadAll(rules_ / kRuleName), rule_before);
    EXPECT_EQ(PolicyValues(), policy_before);
    EXPECT_FALSE(ShortcutInstaller().IsInstalled());
    std::wstring install_folder;
    ASSERT_EQ(ShortcutInstaller::InstallFolder(&install_folder), kOk);
    // Looks for the copied program itself as well, so a copy left behind without being reported as
    // installed is also caught.
    EXPECT_FALSE(sys::PathExists(JoinPath(install_folder, sys::kInstalledProgramName)));
  }
  // This file lies beside the rules folder and not in folder_, so the test removes it itself.
  fs::remove(rules_.parent_path() / "a-file");
}

}  // namespace
}  // namespace nox
