// The backup folder beside the program and the copies made into it before a deletion.
#include "fs/backup.h"

#include "sys/clock.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

// The program's folder with a trailing backslash; empty when the program's path is unknown,
// so that nothing is ever put into the current folder instead.
std::wstring ProgramFolder() {
  std::wstring program;
  if (Failed(sys::GetProgramPath(&program))) return {};
  std::wstring folder(ParentPart(program));
  if (folder.empty()) return {};
  if (!IsPathSeparator(folder.back())) folder += L'\\';
  return folder;
}

}  // namespace

std::wstring BackupFileName(std::wstring_view path, std::uint32_t tick_count) {
  // Names come from path buffers of 260 characters, terminator included.
  const std::wstring_view bounded = path.substr(0, kMaxPath - 1);
  // Printed signed, so after 24.8 days of uptime the suffix is negative ("x.exe_-123").
  return std::wstring(FileNamePart(bounded)) + L"_" + std::to_wstring(static_cast<std::int32_t>(tick_count));
}

bool BackupFile(const std::wstring& path) {
  const std::wstring program_folder = ProgramFolder();
  if (program_folder.empty()) return true;
  const std::wstring folder = program_folder + kBackupFolderName;
  // An existing folder is fine, and a copy that fails must not stop the deletion that follows.
  sys::MakeDirectory(folder);
  sys::CopyFileTo(path, folder + L"\\" + BackupFileName(path, sys::TickCount()), false);
  return true;
}

int GetBackupFolder(std::wstring* folder) {
  *folder = ProgramFolder() + kBackupFolderName;
  return 1;
}

}  // namespace nox
