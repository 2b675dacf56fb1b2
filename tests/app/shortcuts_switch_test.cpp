// The page's shortcut box against the real registry and install folders; the notices are
// recorded instead of shown, since no one is there to press OK.
#include "app/shortcuts_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/shortcut_installer.h"
#include "support/install_cleanup.h"
#include "support/recorded_prompts.h"
#include "support/temp_folder.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/prompts.h"
#include "sys/shortcuts.h"

namespace nox::app {
namespace {

TEST(ShortcutsSwitchTest, TickingInstallsUntickingRemovesOtherValuesDoNothing) {
  test::TempFolder folder;
  const std::wstring program = folder / L"noxwatch.exe";
  ASSERT_TRUE(test::WriteTestFile(program, "MZ"));
  std::wstring install_folder;
  ASSERT_EQ(ShortcutInstaller::InstallFolder(&install_folder), kOk);
  const std::wstring installed = JoinPath(install_folder, sys::kInstalledProgramName);
  const struct {
    std::int32_t value;
    Status status;
    bool installed;
    std::vector<std::wstring> texts;
  } cases[] = {
      {1, kOk, true, {L"已成功创建快捷方式！"}},
      {2, kFail, true, {}},
      {0, kOk, false, {L"已成功清除快捷方式！"}},
      {-1, kFail, false, {}},
  };
  test::RecordedPrompts prompts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    prompts.Clear();
    // Unticked from the installed copy, as its shortcuts start it.
    EXPECT_EQ(SetShortcuts(c.value, c.value == 0 ? installed : program), c.status);
    EXPECT_EQ(ShortcutInstaller().IsInstalled(), c.installed);
    EXPECT_EQ(sys::PathExists(installed), c.installed);
    std::vector<test::ShownPrompt> notices;
    for (const std::wstring& text : c.texts) notices.push_back({text, L"Quorvel提醒您：", sys::kPromptOk | sys::kPromptIconWarning});
    EXPECT_EQ(prompts.shown(), notices);
  }
  EXPECT_EQ(test::ReadTestFile(program), "MZ");
  test::RemoveInstallCopy();
}

}  // namespace
}  // namespace nox::app
