// The backup folders and the copies made into them before a deletion.
#include "fs/backup.h"

#include <cstdio>

#include "detect/file_digest.h"
#include "fs/backup_record.h"
#include "fs/whole_file.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/program_build.h"
#include "sys/system_paths.h"
#include "sys/volumes.h"

namespace nox {
namespace {

// Names tried in one folder before the next folder is: far more than files of one name that
// a scan removes within one tick.
constexpr int kNamesPerFolder = 1000;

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

// The folder exists (made now if need be) and is a folder itself, not a link to one.
bool UsableFolder(const std::wstring& folder) {
  static_cast<void>(sys::MakeDirectory(folder));
  const std::uint32_t attributes = sys::GetAttributes(folder);
  return attributes != sys::kInvalidAttributes && (attributes & sys::kAttrDirectory) != 0 &&
         (attributes & sys::kAttrReparsePoint) == 0;
}

// The copy under the first free name in `folder`; empty when the folder takes none.
std::wstring CopyInto(sys::CheckedFile& file, const std::wstring& folder, const std::wstring& name) {
  for (int n = 0; n < kNamesPerFolder; ++n) {
    // Verbatim: a name from a drive may be one that plain paths take for a device ("aux.exe_1").
    const std::wstring target = ExactVerbatimPath(folder + L"\\" + name + (n == 0 ? L"" : L"_" + std::to_wstring(n)));
    if (Succeeded(file.CopyTo(target))) return target;
    const std::uint32_t error = sys::LastError();
    if (error != win32_error::kFileExists && error != win32_error::kAlreadyExists) break;
  }
  return {};
}

// The build text the program's own file carries; empty for a file that carries none.
const std::wstring& ProgramBuild() {
  static const std::wstring build = [] {
    std::wstring program, text;
    if (Failed(sys::GetProgramPath(&program)) || Failed(sys::ReadProgramBuild(program, &text))) return std::wstring();
    return text;
  }();
  return build;
}

// The record of the backup at `backup` (verbatim or plain) of the original at `path`.
BackupRecord RecordOf(const sys::CheckedFile& file, const std::wstring& backup, const std::wstring& path,
                      const BackupOrigin& origin) {
  BackupRecord record;
  record.path = std::wstring(PlainFormOf(path));
  // A volume that cannot be asked keeps serial 0, which no restore finds: the file can still
  // be put into another folder.
  if (const wchar_t letter = DriveLetterOf(path); letter != 0) {
    sys::VolumeIdentity volume;
    if (Succeeded(sys::GetVolumeIdentity(std::wstring{letter, L':', L'\\'}, &volume))) {
      record.serial = volume.serial;
      record.label = volume.label;
    }
  }
  record.attributes = origin.attributes;
  // Facts the record can do without stay 0.
  if (Failed(file.ModifiedTime(&record.modified))) record.modified = 0;
  if (Failed(file.Size(&record.size))) record.size = 0;
  // Taken from the copy: it is the copy that a restore checks.
  if (FileDigest digest; Succeeded(DigestOfFile(backup, &digest))) {
    record.md5 = digest.md5;
    record.crc32 = digest.crc32;
  }
  record.kind = origin.kind;
  if (sys::LocalTime now; sys::ReadLocalTime(&now)) {
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    record.removed = text;
  }
  record.build = ProgramBuild();
  return record;
}

}  // namespace

std::wstring BackupFileName(std::wstring_view path, std::uint32_t tick_count) {
  // Names come from path buffers of 260 characters, terminator included.
  const std::wstring_view bounded = path.substr(0, kMaxPath - 1);
  // Printed signed, so after 24.8 days of uptime the suffix is negative ("x.exe_-123").
  return std::wstring(FileNamePart(bounded)) + L"_" + std::to_wstring(static_cast<std::int32_t>(tick_count));
}

std::vector<std::wstring> BackupFolders() {
  std::vector<std::wstring> folders(2);
  if (const std::wstring program_folder = ProgramFolder(); !program_folder.empty()) {
    folders[0] = program_folder + kBackupFolderName;
  }
  if (std::wstring data_folder; Succeeded(sys::GetLocalDataFolder(&data_folder))) {
    folders[1] = data_folder + L"\\" + kBackupFolderName;
  }
  return folders;
}

std::wstring BackupFile(sys::CheckedFile& file, const std::wstring& path, const BackupOrigin& origin) {
  const std::wstring name = BackupFileName(path, sys::TickCount());
  for (const std::wstring& folder : BackupFolders()) {
    if (folder.empty() || !UsableFolder(folder)) continue;
    const std::wstring backup = CopyInto(file, folder, name);
    if (backup.empty()) continue;
    // A backup whose record could not be written is still a backup; it is listed as of
    // unknown origin.
    static_cast<void>(WriteWholeFile(backup + kBackupRecordSuffix, FormatBackupRecord(RecordOf(file, backup, path, origin))));
    // The plain form, as the log and the report show paths.
    return std::wstring(PlainFormOf(backup));
  }
  return {};
}

int GetBackupFolder(std::wstring* folder) {
  *folder = ProgramFolder() + kBackupFolderName;
  return 1;
}

}  // namespace nox
