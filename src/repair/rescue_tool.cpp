// The rescue tool's folder, read from its service entry. The value comes from another product
// (or from whoever wrote the registry), so every shape of it is checked before use.
#include "repair/rescue_tool.h"

#include "sys/program_folder_state.h"
#include "sys/registry.h"
#include "sys/status.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

// The image path proper: a leading quote encloses it, which lets service image paths with
// blanks carry arguments after the closing quote.
std::wstring_view ImageOf(std::wstring_view value) {
  if (value.empty() || value.front() != L'"') return value;
  value.remove_prefix(1);
  return value.substr(0, value.find(L'"'));
}

// The folder part of a file path, keeping a drive root's backslash; empty without a backslash.
std::wstring FolderOfFile(const std::wstring& path) {
  const std::size_t cut = path.rfind(L'\\');
  if (cut == std::wstring::npos) return {};
  const bool at_root = cut == 2 && path[1] == L':';
  return path.substr(0, at_root ? cut + 1 : cut);
}

}  // namespace

Status FindRescueToolFolder(std::wstring* folder) {
  folder->clear();
  sys::RegistryKey key;
  if (const Status opened = sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kRescueServiceKey, false, &key);
      Failed(opened)) {
    return opened;
  }
  sys::RegistryValue value;
  if (const Status queried = key.QueryValue(kRescueImagePathValue, &value); Failed(queried)) return queried;
  if (value.type != sys::kRegSz && value.type != sys::kRegExpandSz) {
    return StatusFromWin32(win32_error::kInvalidDatatype);
  }
  if (value.data.size() > kRescueImagePathMaxBytes) return StatusFromWin32(win32_error::kFilenameExcedRange);

  const std::wstring text = sys::DecodeRegistryString(value.data);
  const std::wstring_view image = ImageOf(text);
  const std::size_t cut = image.find_last_of(L"\\/");
  if (cut == std::wstring_view::npos || cut == 0) return StatusFromWin32(win32_error::kBadPathname);
  // A file at a drive root keeps the root's backslash ("C:\tool.exe" lives in "C:\").
  const bool at_root = cut == 2 && image[1] == L':';
  folder->assign(image.substr(0, at_root ? cut + 1 : cut));
  return kOk;
}

Status FindLogFolder(std::wstring* folder) {
  if (Succeeded(FindRescueToolFolder(folder))) return kOk;
  if (!sys::ProgramFolderTakesState()) return kFail;
  std::wstring program;
  if (const Status found = sys::GetProgramPath(&program); Failed(found)) return found;
  *folder = FolderOfFile(program);
  return folder->empty() ? kFail : kOk;
}

}  // namespace nox
