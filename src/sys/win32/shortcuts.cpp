// Shortcuts on Windows: shell links made through IShellLinkW and saved through IPersistFile,
// for all users (Program Files, the common Programs menu and the common desktop).
#include "sys/shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/special_folders.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

const wchar_t kInstalledProgramName[] = L"noxwatch.exe";
const wchar_t kShortcutExtension[] = L".lnk";

namespace {

struct ReleaseInterface {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T>
using Interface = std::unique_ptr<T, ReleaseInterface>;

// COM for this thread for as long as it lives; a thread that already has it keeps it.
class ComForThread {
 public:
  ComForThread() : result_(::CoInitialize(nullptr)) {}
  ~ComForThread() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComForThread(const ComForThread&) = delete;
  ComForThread& operator=(const ComForThread&) = delete;

 private:
  HRESULT result_;
};

// One argument as CommandLineToArgvW reads it back: quoted when it holds a blank or a quote,
// with the backslashes before a quote doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L'"';
}

}  // namespace

Status GetShortcutFolder(ShortcutFolder folder, std::wstring* path) {
  switch (folder) {
    case ShortcutFolder::kPrograms: return GetSpecialFolder(SpecialFolder::kProgramFiles, path);
    case ShortcutFolder::kMenu: return GetSpecialFolder(SpecialFolder::kCommonPrograms, path);
    case ShortcutFolder::kDesktop: return GetSpecialFolder(SpecialFolder::kCommonDesktop, path);
  }
  return win32::FailWith(ERROR_INVALID_PARAMETER);
}

Status WriteShortcut(const std::wstring& link, const std::wstring& target, const std::vector<std::wstring>& arguments) {
  if (CheckFault(FaultOp::kWriteFile)) return StatusFromWin32(LastError());
  const ComForThread com;
  IShellLinkW* made = nullptr;
  HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&made));
  if (FAILED(result)) return result;
  const Interface<IShellLinkW> shell_link(made);
  IPersistFile* persist = nullptr;
  result = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (FAILED(result)) return result;
  const Interface<IPersistFile> file(persist);

  // What the existing link holds besides its target (icon, working folder, hot key) stays;
  // a missing link is no error.
  file->Load(link.c_str(), STGM_READ);
  std::wstring command_line;
  for (const std::wstring& argument : arguments) {
    if (!command_line.empty()) command_line += L' ';
    command_line += QuotedArgument(argument);
  }
  result = shell_link->SetPath(target.c_str());
  if (SUCCEEDED(result)) result = shell_link->SetArguments(command_line.c_str());
  if (SUCCEEDED(result)) result = file->Save(link.c_str(), TRUE);
  return SUCCEEDED(result) ? kOk : Status(result);
}

}  // namespace nox::sys
