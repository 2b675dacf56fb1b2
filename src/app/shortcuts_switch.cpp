#include "app/shortcuts_switch.h"

#include "settings/shortcut_installer.h"
#include "sys/prompts.h"

namespace nox::app {
namespace {

constexpr wchar_t kCaption[] = L"Quorvel提醒您：";
constexpr wchar_t kCreatedText[] = L"已成功创建快捷方式！";
constexpr wchar_t kRemovedText[] = L"已成功清除快捷方式！";

}  // namespace

Status SetShortcuts(std::int32_t value, const std::wstring& program) {
  if (value != 0 && value != 1) return kFail;
  ShortcutInstaller installer;
  const Status status = value == 1 ? installer.InstallCopy(program) : installer.RemoveCopy(program);
  if (Succeeded(status)) {
    sys::ShowPrompt(value == 1 ? kCreatedText : kRemovedText, kCaption, sys::kPromptOk | sys::kPromptIconWarning);
  }
  return status;
}

}  // namespace nox::app
