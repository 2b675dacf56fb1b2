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

bool FindRescueToolFolder(std::wstring* folder) {
  folder->clear();
  sys::RegistryKey key;
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kRescueServiceKey, false, &key))) return false;
  sys::RegistryValue value;
  if (Failed(key.QueryValue(kRescueImagePathValue, &value))) return false;
  if (value.type != sys::kRegSz && value.type != sys::kRegExpandSz) return false;
  if (value.data.size() > kRescueImagePathMaxBytes) return false;

  const std::wstring text = sys::DecodeRegistryString(value.data);
  const std::wstring_view image = ImageOf(text);
  const std::size_t cut = image.find_last_of(L"\\/");
  if (cut == std::wstring_view::npos || cut == 0) return false;
  // A file at a drive root keeps the root's backslash ("C:\tool.exe" lives in "C:\").
  const bool at_root = cut == 2 && image[1] == L':';
  folder->assign(image.substr(0, at_root ? cut + 1 : cut));
  return true;
}

bool FindLogFolder(std::wstring* folder) {
  if (FindRescueToolFolder(folder)) return true;
  if (!sys::ProgramFolderTakesState()) return false;
  std::wstring program;
  if (Failed(sys::GetProgramPath(&program))) return false;
  *folder = FolderOfFile(program);
  return !folder->empty();
}

}  // namespace nox
