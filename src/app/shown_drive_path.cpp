/*
 * Joins the user's form of a path with its drive letter, cleaning the joined text last so that the
 * whole result is printable.
 */
#include "app/shown_drive_path.h"

#include "app/terminal_text.h"
#include "sys/folder_drives.h"
#include "sys/path_rules.h"

namespace nox::app {

std::wstring ShownDrivePath(const std::wstring& drive_path) {
  const std::wstring shown = sys::ShownPath(drive_path);
  const wchar_t letter = DriveLetterOf(drive_path);
  // The letter is added only when it exists and the shown form differs from the plain one.
  if (shown == PlainFormOf(drive_path) || letter == 0) return TerminalText(shown);
  return TerminalText(shown + L" (" + letter + L":)");
}

}  // namespace nox::app
