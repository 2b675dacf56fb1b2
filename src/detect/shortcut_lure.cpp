// The lure's signs in a shell link's own fields.
#include "detect/shortcut_lure.h"

#include "sys/path_rules.h"

namespace nox {
namespace {

// What a lure starts: programs of the system that run a command line, a script or a library
// handed to them, so that the link itself needs no program of the worm's as its target.
constexpr std::wstring_view kInterpreters[] = {
    L"cmd.exe",      L"command.com",  L"wscript.exe",  L"cscript.exe",    L"mshta.exe",   L"rundll32.exe",
    L"regsvr32.exe", L"powershell.exe", L"pwsh.exe",   L"msiexec.exe",    L"conhost.exe", L"forfiles.exe",
    L"schtasks.exe", L"wmic.exe",     L"certutil.exe", L"bitsadmin.exe",  L"hh.exe",      L"cmstp.exe",
    L"msbuild.exe",  L"installutil.exe", L"regasm.exe", L"regsvcs.exe",   L"odbcconf.exe", L"pcalua.exe",
    L"mavinject.exe", L"msxsl.exe",   L"bash.exe",     L"wsl.exe",
};

constexpr std::wstring_view kScriptExtensions[] = {
    L".vbs", L".vbe", L".js", L".jse", L".wsf", L".wsh", L".hta", L".bat", L".cmd", L".ps1", L".scr", L".pif", L".com",
};

// Separators between the words of a command line, for the words that may be file names.
constexpr std::wstring_view kWordDelimiters = L" \t\r\n\"'&|;,<>()=^";

// The most words taken from one link's arguments: a lure names a handful of files.
constexpr std::size_t kMostWords = 64;

bool EndsWithNoCase(std::wstring_view text, std::wstring_view end) {
  return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view start) {
  return text.size() >= start.size() && EqualsNoCase(text.substr(0, start.size()), start);
}

std::wstring_view Trimmed(std::wstring_view word) {
  while (!word.empty() && (word.front() == L' ' || word.front() == L'\t')) word.remove_prefix(1);
  while (!word.empty() && (word.back() == L' ' || word.back() == L'\t')) word.remove_suffix(1);
  return word;
}

}  // namespace

std::wstring PathOnDrive(std::wstring_view word, wchar_t drive_letter) {
  word = Trimmed(word);
  // The current folder's variables: cmd.exe runs a lure's command line in the link's folder.
  for (std::wstring_view current : {std::wstring_view(L"%cd%"), std::wstring_view(L"%~dp0")}) {
    if (StartsWithNoCase(word, current)) {
      word.remove_prefix(current.size());
      while (!word.empty() && IsPathSeparator(word.front())) word.remove_prefix(1);
    }
  }
  if (word.empty() || word.size() >= kMaxPath) return {};
  if (word.front() == L'/' || word.front() == L'-') return {};
  if (word.find(L'%') != std::wstring_view::npos) return {};
  if (word.size() >= 2 && IsPathSeparator(word[0]) && IsPathSeparator(word[1])) return {};
  const std::size_t colon = word.find(L':');
  if (colon == std::wstring_view::npos) return std::wstring(word);
  // A drive path: only this drive's, spelt from its root.
  if (colon != 1 || DriveLetterOf(word) != drive_letter || word.find(L':', 2) != std::wstring_view::npos) return {};
  word.remove_prefix(2);
  if (word.empty()) return {};
  return IsPathSeparator(word.front()) ? std::wstring(word) : L"\\" + std::wstring(word);
}

bool NamesInterpreter(std::wstring_view path) {
  const std::wstring_view name = FileNamePart(Trimmed(path));
  for (std::wstring_view interpreter : kInterpreters) {
    if (EqualsNoCase(name, interpreter)) return true;
  }
  return false;
}

bool NamesScript(std::wstring_view name) {
  for (std::wstring_view extension : kScriptExtensions) {
    if (EndsWithNoCase(name, extension)) return true;
  }
  return false;
}

bool StartsInterpreterWithArguments(const ShellLink& link) {
  if (Trimmed(link.arguments).empty()) return false;
  for (const std::wstring* target :
       {&link.local_path, &link.environment_target, &link.id_list_path, &link.network_path, &link.relative_path}) {
    if (!target->empty() && NamesInterpreter(*target)) return true;
  }
  return false;
}

std::vector<std::wstring> ArgumentPaths(std::wstring_view arguments, wchar_t drive_letter) {
  std::vector<std::wstring_view> words;
  // Quoted strings whole: names with blanks in them.
  for (std::size_t open = arguments.find(L'"'); open != std::wstring_view::npos && words.size() < kMostWords;) {
    const std::size_t close = arguments.find(L'"', open + 1);
    if (close == std::wstring_view::npos) break;
    words.push_back(arguments.substr(open + 1, close - open - 1));
    open = arguments.find(L'"', close + 1);
  }
  for (std::size_t at = 0; at < arguments.size() && words.size() < kMostWords;) {
    const std::size_t start = arguments.find_first_not_of(kWordDelimiters, at);
    if (start == std::wstring_view::npos) break;
    const std::size_t end = std::min(arguments.find_first_of(kWordDelimiters, start), arguments.size());
    words.push_back(arguments.substr(start, end - start));
    at = end;
  }
  std::vector<std::wstring> paths;
  for (std::wstring_view word : words) {
    std::wstring path = PathOnDrive(word, drive_letter);
    if (path.empty()) continue;
    bool seen = false;
    for (const std::wstring& known : paths) seen = seen || EqualsNoCase(known, path);
    if (!seen) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace nox
