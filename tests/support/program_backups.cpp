#include "support/program_backups.h"

#include "fs/verbatim_path.h"
#include "removal/backup.h"
#include "support/temp_folder.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/system_paths.h"

namespace nox::test {

std::wstring ProgramBackupFolder() {
  std::wstring program;
  if (Failed(sys::GetProgramPath(&program))) return {};
  return JoinPath(ParentPart(program), kBackupFolderName);
}

void RemoveProgramBackups() {
  const std::wstring folder = ProgramBackupFolder();
  if (folder.empty()) return;
  // Some suites leave backups of files with device names ("aux.exe_123"), reached verbatim.
  for (const std::wstring& name : ListedNames(JoinPath(folder, L"*"))) {
    static_cast<void>(sys::RemoveFile(VerbatimPath(JoinPath(folder, name))));
  }
  static_cast<void>(sys::RemoveEmptyDirectory(folder));
}

}  // namespace nox::test
