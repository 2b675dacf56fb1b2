#include "app/shortcuts_switch.h"

#include "settings/shortcut_installer.h"
#include "sys/prompts.h"
#include "text/catalogue.h"

namespace nox::app {
namespace {

constexpr char kCaption[] = "shortcuts.caption";
constexpr char kCreatedText[] = "shortcuts.created";
constexpr char kRemovedText[] = "shortcuts.removed";

}  // namespace

Status SetShortcuts(std::int32_t value, const std::wstring& program) {
  if (value != 0 && value != 1) return kFail;
  ShortcutInstaller installer;
  const Status status = value == 1 ? installer.InstallCopy(program) : installer.RemoveCopy(program);
  if (Succeeded(status)) {
    sys::ShowPrompt(text::Text(value == 1 ? kCreatedText : kRemovedText), text::Text(kCaption),
                    sys::kPromptOk | sys::kPromptIconWarning);
  }
  return status;
}

}  // namespace nox::app
