#include "settings/shortcut_installer.h"

#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/pending_delete.h"
#include "sys/program_parts.h"
#include "sys/shortcuts.h"

namespace nox {
namespace {

constexpr wchar_t kTypeValue[] = L"Type";
constexpr wchar_t kOldPathValue[] = L"OldPath";
constexpr std::size_t kShortestOldPath = 3;

Status FolderOf(sys::ShortcutFolder which, std::wstring_view below, std::wstring* folder) {
  std::wstring found;
  if (const Status status = sys::GetShortcutFolder(which, &found); Failed(status)) return status;
  *folder = below.empty() ? found : JoinPath(found, below);
  return kOk;
}

std::wstring ShortcutFile(const std::wstring& folder, const wchar_t* name) {
  return JoinPath(folder, std::wstring(name) + sys::kShortcutExtension);
}

// Makes `folder` and every missing folder above it.
void MakeFolders(const std::wstring& folder) {
  for (std::size_t at = folder.find(L'\\'); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
    const std::wstring part = folder.substr(0, at);
    if (!IsDriveRoot(part + L'\\') && !sys::IsDirectoryPath(part)) static_cast<void>(sys::MakeDirectory(part));
  }
  if (!sys::IsDirectoryPath(folder)) static_cast<void>(sys::MakeDirectory(folder));
}

// Removes a file the install made; a read-only one loses that flag first.
Status RemoveMadeFile(const std::wstring& path) {
  if (Succeeded(sys::RemoveFile(path))) return kOk;
  const std::uint32_t attributes = sys::GetAttributes(path);
  if (attributes == sys::kInvalidAttributes) return kFail;
  static_cast<void>(sys::SetAttributes(path, attributes & ~sys::kAttrReadOnly));
  return sys::RemoveFile(path);
}

// Copies the program to `to`; where that cannot be done, moves it there, which only takes
// effect when nothing is at `to` (a move never replaces a file).
void CopyOrMove(const std::wstring& program, const std::wstring& to, bool replace) {
  if (Failed(sys::CopyFileTo(program, to, !replace))) static_cast<void>(sys::MoveFileTo(program, to, false));
}

}  // namespace

ShortcutInstaller::ShortcutInstaller() {
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kInstallKey, true, &key_))) {
    static_cast<void>(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kInstallKey, &key_));
  }
}

bool ShortcutInstaller::IsInstalled() const {
  std::uint32_t type = 0;
  return key_.IsOpen() && Succeeded(key_.QueryDword(kTypeValue, &type)) && type == 1;
}

Status ShortcutInstaller::SetTypeAndOldPath(std::uint32_t type, const std::wstring& path) {
  if (!key_.IsOpen()) return kFail;
  Status status = key_.SetDword(kTypeValue, type);
  if (!path.empty() && path.find(L":\\") == std::wstring::npos) return kFail;
  if (Succeeded(status)) status = key_.SetString(kOldPathValue, path);
  return Succeeded(status) ? kOk : kFail;
}

Status ShortcutInstaller::ReadOldPath(std::wstring* path) const {
  if (!key_.IsOpen() || Failed(key_.QueryString(kOldPathValue, path))) return kFail;
  // Read into a buffer of MAX_PATH characters, as Windows programs keep it.
  if (path->size() >= kMaxPath) path->resize(kMaxPath - 1);
  return path->size() < kShortestOldPath ? kFail : kOk;
}

Status ShortcutInstaller::InstallFolder(std::wstring* folder) {
  return FolderOf(sys::ShortcutFolder::kPrograms, kInstallSubfolder, folder);
}

Status ShortcutInstaller::MenuFolder(std::wstring* folder) {
  return FolderOf(sys::ShortcutFolder::kMenu, kMenuSubfolder, folder);
}

std::vector<std::wstring> ShortcutInstaller::ShortcutPaths() {
  std::vector<std::wstring> paths;
  if (std::wstring menu; Succeeded(MenuFolder(&menu))) {
    paths.push_back(ShortcutFile(menu, kProgramShortcutName));
    paths.push_back(ShortcutFile(menu, kUsbShortcutName));
  }
  if (std::wstring desktop; Succeeded(FolderOf(sys::ShortcutFolder::kDesktop, {}, &desktop))) {
    paths.push_back(ShortcutFile(desktop, kUsbShortcutName));
  }
  return paths;
}

Status ShortcutInstaller::InstallCopy(const std::wstring& program) {
  std::wstring folder;
  if (const Status found = InstallFolder(&folder); Failed(found)) return found;
  MakeFolders(folder);
  const std::wstring installed = JoinPath(folder, sys::kInstalledProgramName);
  // Run from the installed copy, there is nothing to copy: a copy onto itself would empty it.
  if (!EqualsNoCase(program, installed)) {
    // The program's other parts (its window on Linux) go beside the copy, where it finds them;
    // one that cannot be copied leaves a copy that says what it misses when it needs it.
    for (const std::wstring& part : sys::FindProgramParts(program)) {
      static_cast<void>(sys::CopyFileTo(part, JoinPath(folder, FileNamePart(part)), false));
    }
    CopyOrMove(program, installed, true);
  }
  // A path without ":\" (a network path) leaves "OldPath" as it was.
  static_cast<void>(SetTypeAndOldPath(1, program));
  static_cast<void>(CreateShortcuts(folder));
  return kOk;
}

Status ShortcutInstaller::CreateShortcuts(const std::wstring& folder) {
  if (std::wstring menu; Succeeded(MenuFolder(&menu)) && !sys::IsDirectoryPath(menu)) {
    static_cast<void>(sys::MakeDirectory(menu));
  }
  const std::wstring target = JoinPath(folder, sys::kInstalledProgramName);
  const std::vector<std::wstring> links = ShortcutPaths();
  for (const std::wstring& link : links) {
    const bool plain = EqualsNoCase(FileNamePart(link), std::wstring(kProgramShortcutName) + sys::kShortcutExtension);
    static_cast<void>(
        MakeShortcut(link, target, plain ? std::vector<std::wstring>{} : std::vector<std::wstring>{kUsbSwitch}));
  }
  return kOk;
}

Status ShortcutInstaller::MakeShortcut(const std::wstring& link, const std::wstring& target,
                                       const std::vector<std::wstring>& arguments) {
  const std::uint32_t attributes = sys::GetAttributes(link);
  if (attributes != sys::kInvalidAttributes && (attributes & sys::kAttrReadOnly) != 0) {
    static_cast<void>(sys::SetAttributes(link, attributes & ~sys::kAttrReadOnly));
  }
  return sys::WriteShortcut(link, target, arguments);
}

Status ShortcutInstaller::RemoveCopy(const std::wstring& program) {
  for (const std::wstring& link : ShortcutPaths()) static_cast<void>(RemoveMadeFile(link));
  // Anything else the user keeps in the menu folder stays, and so does the folder then.
  if (std::wstring menu; Succeeded(MenuFolder(&menu))) static_cast<void>(sys::RemoveEmptyDirectory(menu));

  std::wstring old_path;
  if (Succeeded(ReadOldPath(&old_path)) && !EqualsNoCase(program, old_path)) {
    // A file that is at the old place now may be the user's: it is never replaced.
    if (!sys::PathExists(old_path)) CopyOrMove(program, old_path, false);
    // Only the installed copy goes, never the folder of a program run from anywhere else.
    std::wstring folder;
    if (Succeeded(InstallFolder(&folder)) && EqualsNoCase(program, JoinPath(folder, sys::kInstalledProgramName))) {
      // The parts the install put beside the copy go with it; the running program has loaded
      // what it needs of them already.
      for (const std::wstring& part : sys::FindProgramParts(program)) {
        if (EqualsNoCase(ParentPart(part), folder)) static_cast<void>(RemoveMadeFile(part));
      }
      if (sys::PathExists(program) && Failed(RemoveMadeFile(program))) {
        // The running program cannot go while it runs: it goes, and its folder after it, at
        // the next start.
        static_cast<void>(sys::ScheduleDeleteAtRestart(program));
        static_cast<void>(sys::ScheduleDeleteAtRestart(folder));
      } else {
        static_cast<void>(sys::RemoveEmptyDirectory(folder));
      }
    }
  }
  static_cast<void>(SetTypeAndOldPath(0, L""));
  return kOk;
}

}  // namespace nox
