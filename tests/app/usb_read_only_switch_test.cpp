// The page's write-protection box against the real registry and the real install folders; the
// user's acknowledgement of the notice is recorded instead of shown, since no one is there to
// press OK.
#include "app/usb_read_only_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/shortcut_installer.h"
#include "settings/usb_write_protection.h"
#include "support/install_cleanup.h"
#include "support/recorded_prompts.h"
#include "support/temp_folder.h"
#include "sys/os_class.h"
#include "sys/prompts.h"

namespace nox::app {
namespace {

class UsbReadOnlySwitchTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test::WriteTestFile(program_, "MZ")); }
  void TearDown() override {
    static_cast<void>(ApplyUsbReadOnly(0, os_class_));
    test::RemoveInstallCopy();
  }
  test::RecordedPrompts prompts_;
  const int os_class_ = sys::GetOsClass();
  test::TempFolder folder_;
  const std::wstring program_ = folder_ / L"noxwatch.exe";
};

TEST_F(UsbReadOnlySwitchTest, OnOffAndRefusedValues) {
  const std::wstring on = L"当前系统改为U盘 \"只读\" 状态，请重新插拔U盘生效!";
  const std::wstring off = L"当前系统改为U盘 \"正常\"状态，请重新插拔U盘生效!";
  const struct {
    bool before;
    std::int32_t value;
    Status status;
    bool after;
    std::vector<std::wstring> texts;
    bool installed;
  } cases[] = {
      {false, 1, kOk, true, {on}, true},  // switching on also installs the copy
      {true, 0, kOk, false, {off}, false},
      {true, 2, kFail, true, {}, false},
      {false, -1, kFail, false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(ApplyUsbReadOnly(c.before ? 1 : 0, os_class_), kOk);
    prompts_.Clear();
    static_cast<void>(ShortcutInstaller().SetTypeAndOldPath(0, L""));
    EXPECT_EQ(SetUsbReadOnly(c.value, os_class_, program_), c.status);
    EXPECT_EQ(IsUsbReadOnly(os_class_), c.after);
    std::vector<test::ShownPrompt> notices;
    for (const std::wstring& text : c.texts) notices.push_back({text, L"请重新插拔U盘!", sys::kPromptOk | sys::kPromptIconWarning});
    EXPECT_EQ(prompts_.shown(), notices);
    EXPECT_EQ(ShortcutInstaller().IsInstalled(), c.installed);
  }
}

}  // namespace
}  // namespace nox::app
