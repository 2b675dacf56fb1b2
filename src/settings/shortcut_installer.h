// The install copy and its shortcuts: the program copied to its install folder, with
// "Quorvel" and "安全打开U盘" (which starts it with /usb) in the Programs menu and "安全打开U盘"
// on the desktop, and undone again. The install key records the state: "Type" 1 while the
// copy and shortcuts exist, "OldPath" where the program ran from. Only what the install made
// is ever removed: the shortcuts by their names, the installed program, and its folder when
// that is then empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/registry.h"
#include "sys/status.h"

namespace nox {

inline constexpr wchar_t kInstallKey[] = L"SOFTWARE\\Vardenic\\noxwatch";
// Below the programs folder of sys/shortcuts.h.
inline constexpr wchar_t kInstallSubfolder[] = L"Vardenic\\NoxWatch";
// Below the Programs menu.
inline constexpr wchar_t kMenuSubfolder[] = L"Quorvel";
inline constexpr wchar_t kProgramShortcutName[] = L"Quorvel";
inline constexpr wchar_t kUsbShortcutName[] = L"安全打开U盘";
inline constexpr wchar_t kUsbSwitch[] = L"/usb";

class ShortcutInstaller {
 public:
  // Opens the install key for reading and writing, else creates it (without values). A key
  // that can be neither stays closed: its reads and writes fail.
  ShortcutInstaller();

  // True when "Type" is 1.
  bool IsInstalled() const;
  // Writes "Type"; then "OldPath", but only for an empty path or a drive path (one with ":\"),
  // kFail otherwise.
  Status SetTypeAndOldPath(std::uint32_t type, const std::wstring& path);
  // kFail when "OldPath" cannot be read or is shorter than 3 characters.
  Status ReadOldPath(std::wstring* path) const;

  // Copies `program` (the running program's full path) into the install folder, records it as
  // "OldPath" with "Type" 1 and makes the shortcuts. Every step is tried whatever the one
  // before gave; kFail only when there is no install folder to put anything in.
  Status InstallCopy(const std::wstring& program);
  // Removes the shortcuts; puts the program back at "OldPath" where nothing is there now; when
  // `program` is the installed copy, removes it (at the next start if it cannot go now) and
  // its folder once empty; then "Type" 0 and "OldPath" empty. Always kOk.
  Status RemoveCopy(const std::wstring& program);
  // The menu folder and the three shortcuts to `folder`\ the installed program's name.
  Status CreateShortcuts(const std::wstring& folder);
  // Writes the shortcut file; a read-only shortcut is overwritten.
  static Status MakeShortcut(const std::wstring& link, const std::wstring& target,
                             const std::vector<std::wstring>& arguments);

  // Where the install puts things; fails when the system has no such folder.
  static Status InstallFolder(std::wstring* folder);
  static Status MenuFolder(std::wstring* folder);
  // The shortcut files, in the order they are made.
  static std::vector<std::wstring> ShortcutPaths();

 private:
  sys::RegistryKey key_;
};

}  // namespace nox
