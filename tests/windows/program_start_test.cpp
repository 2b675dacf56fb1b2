// Starting programs: what BuildCommandLine joins, the system's own splitter must split back
// into the same arguments, and a started program must receive them intact.
#include "sys/win32/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/program_start.h"
#include "sys/registry.h"
#include "sys/status.h"
#include "sys/system_paths.h"

namespace nox::sys {
namespace {

std::vector<std::wstring> SplitLikeTheSystem(const std::wstring& line) {
  int count = 0;
  wchar_t** parts = ::CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> out;
  if (parts == nullptr) return out;
  out.assign(parts, parts + count);
  ::LocalFree(parts);
  return out;
}

const std::vector<std::wstring> kAwkwardArguments = {
    L"plain",
    L"",
    L"two words",
    L"tab\there",
    L"say \"hi\"",
    L"\"",
    L"ends with backslash\\",
    L"C:\\dir with space\\",
    L"back\\\\\"quote",
    L"\\\\server\\share",
    L"a&b|c>d",
    L"\x4e2d\x6587 \x540d",
};

TEST(CommandLineTest, SystemSplitterRecoversEveryArgument) {
  const std::wstring program = L"C:\\Program Files\\tool.exe";
  const std::vector<std::wstring> parts = SplitLikeTheSystem(win32::BuildCommandLine(program, kAwkwardArguments));
  ASSERT_EQ(parts.size(), kAwkwardArguments.size() + 1);
  EXPECT_EQ(parts[0], program);
  for (std::size_t i = 0; i < kAwkwardArguments.size(); ++i) EXPECT_EQ(parts[i + 1], kAwkwardArguments[i]) << i;
}

TEST(CommandLineTest, NeedlessQuotesAreLeftOut) {
  EXPECT_EQ(win32::BuildCommandLine(L"C:\\a.exe", {L"/s", L"E:\\x"}), L"\"C:\\a.exe\" /s E:\\x");
}

// A real child: reg.exe splits its command line with the C run-time and writes the last
// argument into the registry, where the test reads it back. Metacharacters that only a
// command interpreter would act on must arrive as plain text.
TEST(StartProgramTest, ChildReceivesArgumentsIntact) {
  const std::wstring key = L"Software\\NoxwatchTests\\StartProgram";
  const std::wstring data = L"x & y \"quoted\" %PATH% C:\\end\\";
  static_cast<void>(DeleteRegistryKey(RegistryRoot::kCurrentUser, key));
  std::wstring windows;
  ASSERT_EQ(GetWindowsFolder(&windows), kOk);
  const std::wstring reg = windows + L"\\system32\\reg.exe";

  ASSERT_EQ(StartProgram(reg, {L"add", L"HKCU\\" + key, L"/v", L"value name", L"/d", data, L"/f"}, false), kOk);

  // The child runs on its own; wait for its write (generously: this is not a speed test).
  std::wstring written;
  for (int i = 0; i < 600 && written.empty(); ++i) {
    RegistryKey opened;
    if (Succeeded(RegistryKey::Open(RegistryRoot::kCurrentUser, key, false, &opened))) {
      static_cast<void>(opened.QueryString(L"value name", &written));
    }
    if (written.empty()) ::Sleep(100);
  }
  EXPECT_EQ(written, data);
  static_cast<void>(DeleteRegistryKey(RegistryRoot::kCurrentUser, key));
}

TEST(StartProgramTest, MissingTargetsReportFileNotFound) {
  EXPECT_EQ(StartProgram(L"E:\\no such program.exe", {}, false), StatusFromWin32(win32_error::kFileNotFound));
  EXPECT_EQ(OpenWithDesktop(L"E:\\no such document.txt"), StatusFromWin32(win32_error::kFileNotFound));
}

}  // namespace
}  // namespace nox::sys
