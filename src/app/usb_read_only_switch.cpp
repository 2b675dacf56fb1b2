#include "app/usb_read_only_switch.h"

#include "settings/shortcut_installer.h"
#include "settings/usb_write_protection.h"
#include "sys/prompts.h"
#include "sys/removable_read_only_rule.h"
#include "text/catalogue.h"

namespace nox::app {
namespace {

// The prompts' keys in the catalogue.
constexpr char kReplugCaption[] = "usb_switch.replug_caption";
constexpr char kReadOnlyText[] = "usb_switch.read_only";
constexpr char kNormalText[] = "usb_switch.normal";
constexpr char kRefusedCaption[] = "usb_switch.refused_caption";
constexpr char kNoRightsText[] = "usb_switch.no_rights";
constexpr char kCannotWriteText[] = "usb_switch.cannot_write";

void TellReplug(const char* text) {
  sys::ShowPrompt(text::Text(text), text::Text(kReplugCaption), sys::kPromptOk | sys::kPromptIconWarning);
}

void TellRefused(Status status) {
  const bool rights = status == StatusFromWin32(win32_error::kAccessDenied) ||
                      status == StatusFromWin32(win32_error::kWriteProtect);
  sys::ShowPrompt(text::Text(rights ? kNoRightsText : kCannotWriteText), text::Text(kRefusedCaption),
                  sys::kPromptOk | sys::kPromptIconError);
}

}  // namespace

Status SetUsbReadOnly(std::int32_t value, int os_class, const std::wstring& program) {
  if (value != 0 && value != 1) return kFail;
  // A rule of the system's own that cannot be changed leaves everything as it was.
  if (const Status rule = sys::SetRemovableReadOnlyRule(value == 1); Failed(rule)) {
    TellRefused(rule);
    return rule;
  }
  if (value == 1) {
    // Sticks become read-only, so the program gets a copy on this machine that runs from it.
    static_cast<void>(WriteUsbPolicy(1, os_class));
    const Status status = ShortcutInstaller().InstallCopy(program);
    if (Succeeded(status)) TellReplug(kReadOnlyText);
    return status;
  }
  const Status status = WriteUsbPolicy(0, os_class);
  if (Succeeded(status)) TellReplug(kNormalText);
  return status;
}

}  // namespace nox::app
