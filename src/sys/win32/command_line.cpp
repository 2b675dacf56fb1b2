// Quoting for the usual splitting rules: blanks, tabs and quotes need a quoted argument;
// inside one, a quote is escaped with a backslash, and backslashes only count (and are
// doubled) when a quote follows them.
#include "sys/win32/command_line.h"

namespace nox::sys::win32 {
namespace {

void AppendArgument(const std::wstring& argument, std::wstring* line) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line->append(argument);
    return;
  }
  line->push_back(L'"');
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line->append(backslashes * 2 + 1, L'\\');
    } else {
      line->append(backslashes, L'\\');
    }
    backslashes = 0;
    line->push_back(c);
  }
  // The closing quote follows, so trailing backslashes are doubled.
  line->append(backslashes * 2, L'\\');
  line->push_back(L'"');
}

}  // namespace

std::wstring BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  // The program name is split by a simpler rule (up to the next quote, no escapes); a
  // drive path has no quotes, so quoting it whole is always right.
  std::wstring line = L"\"" + program + L"\"";
  for (const std::wstring& argument : arguments) {
    line.push_back(L' ');
    AppendArgument(argument, &line);
  }
  return line;
}

Status LaunchProcess(const std::wstring& program, const std::vector<std::wstring>& arguments, WORD show_command,
                     UniqueHandle* process) {
  std::wstring command_line = BuildCommandLine(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show_command;
  PROCESS_INFORMATION info{};
  // A bare name ("explorer.exe") is looked up by CreateProcessW itself, in the system's folders.
  const wchar_t* application = program.find(L'\\') == std::wstring::npos ? nullptr : program.c_str();
  if (!::CreateProcessW(application, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
    return LastErrorStatus();
  }
  UniqueHandle thread(info.hThread);
  *process = UniqueHandle(info.hProcess);
  return kOk;
}

}  // namespace nox::sys::win32
