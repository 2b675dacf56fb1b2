#include "app/usb_read_only_switch.h"

#include "settings/shortcut_installer.h"
#include "settings/usb_write_protection.h"
#include "sys/prompts.h"

namespace nox::app {
namespace {

constexpr wchar_t kReplugCaption[] = L"请重新插拔U盘!";
constexpr wchar_t kReadOnlyText[] = L"当前系统改为U盘 \"只读\" 状态，请重新插拔U盘生效!";
constexpr wchar_t kNormalText[] = L"当前系统改为U盘 \"正常\"状态，请重新插拔U盘生效!";

void TellReplug(const wchar_t* text) {
  sys::ShowPrompt(text, kReplugCaption, sys::kPromptOk | sys::kPromptIconWarning);
}

}  // namespace

Status SetUsbReadOnly(std::int32_t value, int os_class, const std::wstring& program) {
  switch (value) {
    case 1: {
      // Sticks become read-only, so the program gets a copy on this machine that runs from it.
      static_cast<void>(ApplyUsbReadOnly(1, os_class));
      const Status status = ShortcutInstaller().InstallCopy(program);
      if (Succeeded(status)) TellReplug(kReadOnlyText);
      return status;
    }
    case 0: {
      const Status status = ApplyUsbReadOnly(0, os_class);
      if (Succeeded(status)) TellReplug(kNormalText);
      return status;
    }
  }
  return kFail;
}

}  // namespace nox::app
