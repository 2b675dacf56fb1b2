#include "support/install_cleanup.h"

#include "settings/shortcut_installer.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/program_parts.h"
#include "sys/registry.h"
#include "sys/shortcuts.h"

namespace nox::test {

void RemoveInstallCopy() {
  {
    // With no old path recorded, a removal takes the shortcuts and leaves the program files.
    ShortcutInstaller installer;
    static_cast<void>(installer.SetTypeAndOldPath(0, L""));
    static_cast<void>(installer.RemoveCopy(L""));
  }
  if (std::wstring folder; Succeeded(ShortcutInstaller::InstallFolder(&folder))) {
    const std::wstring installed = JoinPath(folder, sys::kInstalledProgramName);
    for (const std::wstring& part : sys::FindProgramParts(installed)) {
      if (EqualsNoCase(ParentPart(part), folder)) static_cast<void>(sys::RemoveFile(part));
    }
    static_cast<void>(sys::RemoveFile(installed));
    static_cast<void>(sys::RemoveEmptyDirectory(folder));
  }
  sys::RegistryKey key;
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kInstallKey, true, &key))) return;
  for (const wchar_t* name : {L"Type", L"OldPath", L"noxwatch.exe", L"KillRunOnceComplete", L"Path"}) {
    static_cast<void>(key.DeleteValue(name));
  }
}

}  // namespace nox::test
