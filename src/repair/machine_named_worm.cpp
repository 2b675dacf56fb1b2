// The machine-named worm: its names from the disk identity number, and its removal from the
// Windows installation (processes, system32 files, Startup shortcuts, Run values) with the
// immunisation of the places it writes its files to.
#include "repair/machine_named_worm.h"

#include <vector>

#include "detect/fingerprints.h"
#include "detect/threat_kind.h"
#include "removal/tree_listing.h"
#include "repair/disk_identity.h"
#include "repair/system_repair.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/registry.h"
#include "sys/special_folders.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Start Menu\Programs\Startup as the Chinese Windows profile names it.
constexpr wchar_t kStartupFolder[] = L"「开始」菜单\\程序\\启动\\";
// The worm also drops a shortcut named with three ideographic spaces.
constexpr wchar_t kBlankShortcutName[] = L"\u3000\u3000\u3000";

std::wstring Md5TextOf(const std::wstring& text) {
  return sys::AnsiToWide(Md5TextOfString(sys::WideToAnsi(text).c_str(), 32));
}

std::wstring WithBackslash(std::wstring folder) {
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace

MachineWormNames DeriveMachineWormNames(const std::wstring& identity) {
  MachineWormNames names;
  names.d1 = Md5TextOf(identity);
  names.d2 = Md5TextOf(names.d1);
  names.d3 = Md5TextOf(names.d2);
  names.d4 = Md5TextOf(names.d3);
  names.n1 = names.d1.substr(2, 6);
  names.n2 = names.d1.substr(13, 6);
  names.n3 = names.d1.substr(20, 6);
  names.n4 = names.d1.substr(0, 8);
  names.n5 = names.d2.substr(0, 6);
  names.n6 = names.d3.substr(0, 6);
  names.n7 = names.d4.substr(0, 6);
  return names;
}

Status SystemRepair::RepairMachineNamedWorm() {
  const MachineWormNames names = DeriveMachineWormNames(GetDiskIdentityNumber());
  const std::wstring n1_exe = names.n1 + L".exe";
  const std::wstring xp_exe = L"xp-" + names.n4 + L".exe";
  const std::wstring n5_exe = names.n5 + L".exe";
  for (const std::wstring* image : {&n1_exe, &xp_exe, &n5_exe}) {
    static_cast<void>(context_.changes.EndProcesses(*image, kKindSystemRepair));
  }

  // Without a Windows folder (Linux with no installation named) there is nothing of the
  // system's to repair, and paths built from an empty folder would land somewhere else.
  std::wstring windows;
  const bool have_windows = Succeeded(sys::GetWindowsFolder(&windows)) && !windows.empty();
  if (have_windows) {
    const std::wstring system = WithBackslash(windows) + L"system32\\";
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
    for (const std::wstring* folder : {&names.n2, &names.n3, &names.n6, &names.n7}) {
      // A folder that is not there lists nothing.
      static_cast<void>(ListTree(system + *folder, &files, &folders));
    }
    // What stays of the worm's files is in the counters and the report; the immunisation
    // below takes only a path that is free.
    static_cast<void>(context_.removal.Remove({system + xp_exe, kKindSystemRepair, Occasion::kNamed}));
    for (const std::wstring& file : files) static_cast<void>(context_.removal.Remove({file, kKindSystemRepair, Occasion::kNamed}));
    for (const std::wstring& path : {system + xp_exe, system + names.n2 + L"\\" + n1_exe, system + names.n6 + L"\\" + n5_exe}) {
      if (Succeeded(context_.changes.Immunise(path, "free path of the worm"))) ++context_.tally.immunised;
    }
  }

  std::wstring profile;
  if (Succeeded(sys::GetSpecialFolder(sys::SpecialFolder::kProfile, &profile)) && !profile.empty()) {
    const std::wstring startup = WithBackslash(profile) + kStartupFolder;
    for (const std::wstring& name : {names.n1, names.n5, std::wstring(kBlankShortcutName)}) {
      if (!sys::PathExists(profile)) break;
      static_cast<void>(context_.removal.Remove({startup + name + L".lnk", kKindSystemRepair, Occasion::kNamed}));
    }
  }

  // On Linux the registry store stands for the named installation's registry.
  if (have_windows) {
    for (const std::wstring& value : {names.n1, L"xp-" + names.n4, names.n5}) {
      static_cast<void>(context_.changes.DeleteRegistryValue(sys::RegistryRoot::kLocalMachine, kRunKey, value,
                                                             kKindSystemRepair, "start-up entry of the worm"));
    }
  }
  return kOk;
}

}  // namespace nox
