// Path macro expansion: the macro table, the split of a text around its macro (with our
// regular-expression engine) and the backslash rules that join the macro's value to the rest.
#include "fs/path_macros.h"

#include "fs/volume_facts.h"
#include "fs/regex.h"
#include "sys/path_rules.h"
#include "sys/registry.h"
#include "sys/special_folders.h"
#include "sys/status.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

using Lookup = Status (*)(std::wstring* value);

// Registry values are read into a buffer of this many bytes; a longer one fails.
constexpr std::size_t kRegistryValueMaxBytes = 512;

template <sys::SpecialFolder kFolder>
Status Folder(std::wstring* value) {
  return sys::GetSpecialFolder(kFolder, value);
}

Status RootDrive(std::wstring* value) {
  std::wstring windows;
  const Status status = sys::GetWindowsFolder(&windows);
  if (Failed(status)) return status;
  *value = windows.substr(0, 2);
  return kOk;
}

// The all-users profile folder holds the common application data folder.
Status CommonProfiles(std::wstring* value) {
  const Status status = sys::GetSpecialFolder(sys::SpecialFolder::kCommonAppData, value);
  if (Failed(status)) return status;
  const std::size_t cut = value->rfind(L'\\');
  if (cut != std::wstring::npos) value->resize(cut);
  return kOk;
}

// The user's temporary folder sits beside the internet cache.
Status UserTemp(std::wstring* value) {
  std::wstring cache;
  const Status status = sys::GetSpecialFolder(sys::SpecialFolder::kInternetCache, &cache);
  if (Failed(status)) return status;
  *value = JoinPath(ParentPart(cache), L"Temp");
  return kOk;
}

// The machine-wide temporary folder, where services and the system account write.
Status SystemTemp(std::wstring* value) {
  std::wstring windows;
  const Status status = sys::GetWindowsFolder(&windows);
  if (Failed(status)) return status;
  std::wstring temp = JoinPath(windows, L"Temp");
  if (!sys::IsDirectoryPath(temp)) return StatusFromWin32(win32_error::kPathNotFound);
  *value = std::move(temp);
  return kOk;
}

Status ProgramFolder(std::wstring* value) {
  std::wstring program;
  const Status status = sys::GetProgramPath(&program);
  if (Failed(status)) return status;
  *value = std::wstring(ParentPart(program));
  return kOk;
}

// Empty when no removable drive is present.
Status RemovableDrive(std::wstring* value) {
  value->clear();
  static_cast<void>(FindFirstRemovableDrive(value));
  return kOk;
}

Status InstallFolder(const wchar_t* key_name, std::wstring* value) {
  sys::RegistryKey key;
  Status status = sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, key_name, false, &key);
  if (Failed(status)) return status;
  sys::RegistryValue data;
  status = key.QueryValue(L"Install", &data);
  if (Failed(status)) return status;
  if (data.type != sys::kRegSz && data.type != sys::kRegExpandSz) return StatusFromWin32(win32_error::kInvalidDatatype);
  if (data.data.size() > kRegistryValueMaxBytes) return StatusFromWin32(win32_error::kMoreData);
  *value = sys::DecodeRegistryString(data.data);
  return kOk;
}

Status Qq2008Folder(std::wstring* value) { return InstallFolder(L"SOFTWARE\\TENCENT\\QQ", value); }
Status Qq2009Folder(std::wstring* value) { return InstallFolder(L"SOFTWARE\\TENCENT\\QQ2009", value); }

struct Macro {
  std::wstring_view name;
  Lookup look_up;
  Status failure;  // what a failed lookup gives; kOk for the lookup's own status
};

using sys::SpecialFolder;

constexpr Macro kMacros[] = {
    {L"windir", sys::GetWindowsFolder, kOk},
    {L"sys32dir", sys::GetSystemFolder, kOk},
    {L"programfiles", Folder<SpecialFolder::kProgramFiles>, kMacroProgramFilesFailed},
    {L"commonfiles", Folder<SpecialFolder::kProgramFilesCommon>, kOk},
    {L"currentuser", sys::GetLogonName, kOk},
    {L"profile", Folder<SpecialFolder::kProfile>, kMacroProfileFailed},
    {L"commonprograms", Folder<SpecialFolder::kCommonPrograms>, kOk},
    {L"commonstartup", Folder<SpecialFolder::kCommonStartup>, kOk},
    {L"commondesktop", Folder<SpecialFolder::kCommonDesktop>, kOk},
    {L"commonstartmenu", Folder<SpecialFolder::kCommonStartMenu>, kOk},
    {L"rootdriver", RootDrive, kOk},
    {L"startup", Folder<SpecialFolder::kStartup>, kOk},
    {L"startmenu", Folder<SpecialFolder::kStartMenu>, kOk},
    {L"programs", Folder<SpecialFolder::kPrograms>, kOk},
    {L"desktop", Folder<SpecialFolder::kDesktop>, kOk},
    {L"appdata", Folder<SpecialFolder::kAppData>, kOk},
    {L"commonappdata", Folder<SpecialFolder::kCommonAppData>, kOk},
    {L"commonprofiles", CommonProfiles, kOk},
    {L"userprofile", Folder<SpecialFolder::kProfile>, kOk},
    {L"systemroot", sys::GetWindowsFolder, kOk},
    {L"tmp", UserTemp, kOk},
    {L"temp", UserTemp, kOk},
    {L"systmp", SystemTemp, kMacroSysTmpFailed},
    {L"systemp", SystemTemp, kMacroSysTempFailed},
    {L"IECache", Folder<SpecialFolder::kInternetCache>, kOk},
    {L".", ProgramFolder, kOk},
    {L"disk", RemovableDrive, kOk},
    {L"qq08", Qq2008Folder, kOk},
    {L"qq09", Qq2009Folder, kOk},
};

}  // namespace

bool SplitPathMacro(std::wstring_view text, MacroSplit* split) {
  static const Regex pattern = [] {
    Regex compiled;
    compiled.Parse(L"{.*}%{.+?}%{.*}", true);
    return compiled;
  }();
  RegexMatch match;
  if (!pattern.Match(text, &match)) return false;
  split->prefix = match.Text(text, 0);
  split->name = match.Text(text, 1);
  split->suffix = match.Text(text, 2);
  return true;
}

Status LookUpPathMacro(std::wstring_view name, std::wstring* value) {
  value->clear();
  for (const Macro& macro : kMacros) {
    if (!EqualsNoCase(macro.name, name)) continue;
    const Status status = macro.look_up(value);
    if (Succeeded(status)) return kOk;
    value->clear();
    return macro.failure != kOk ? macro.failure : status;
  }
  return kOk;
}

std::wstring JoinMacroValue(std::wstring_view prefix, std::wstring_view value, std::wstring_view suffix) {
  std::wstring result(prefix);
  result += value;
  const bool value_ends = !value.empty() && value.back() == L'\\';
  const bool suffix_starts = !suffix.empty() && suffix.front() == L'\\';
  if (!value_ends && !suffix_starts) result += L'\\';
  if (value_ends && suffix_starts) result.pop_back();
  result += suffix;
  return result;
}

Status ExpandPathMacros(std::wstring_view text, std::wstring* expanded, std::size_t capacity) {
  MacroSplit split;
  if (!SplitPathMacro(text, &split) || split.prefix.size() > kMacroPrefixMax || split.name.size() > kMacroNameMax ||
      split.suffix.size() > kMacroSuffixMax) {
    expanded->clear();
    return kMacroNotExpanded;
  }
  std::wstring value;
  if (const Status looked_up = LookUpPathMacro(split.name, &value); Failed(looked_up)) return looked_up;
  std::wstring result = JoinMacroValue(split.prefix, value, split.suffix);
  if (result.size() >= capacity) {
    expanded->clear();
    return kMacroNotExpanded;
  }
  *expanded = std::move(result);
  return kOk;
}

}  // namespace nox
