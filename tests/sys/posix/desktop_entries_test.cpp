// Desktop entries as the install writes them: real files checked by desktop-file-validate and
// started by GLib's launcher (gio launch), so that the quoting is judged by the programs that
// read it, and the Exec value read back by the Desktop Entry rules for paths GLib cannot start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/shortcut_installer.h"
#include "support/install_cleanup.h"
#include "support/posix/host_path_of.h"
#include "support/process_environment.h"
#include "support/temp_folder.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/posix/desktop_entry.h"
#include "sys/posix/host_path.h"
#include "sys/program_run.h"
#include "sys/shortcuts.h"

namespace nox {
namespace {

using test::HostPathOf;
using test::ReadTestFile;
using test::TempFolder;
using test::WriteTestFile;

// The Exec value read the way the Desktop Entry rules say a launcher reads it: string escapes
// first, then arguments split at blanks outside quotes, a backslash inside quotes taking the
// next character literally, and "%%" as one '%'.
std::vector<std::string> ReadExec(const std::string& value) {
  std::string line;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      line += value[i];
      continue;
    }
    const char c = value[++i];
    line += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  std::vector<std::string> argv;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
      current += '%';
      ++i;
      in_argument = true;
    } else if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < line.size()) {
        current += line[++i];
      } else {
        current += c;
      }
    } else if (c == ' ') {
      if (in_argument) argv.push_back(current);
      current.clear();
      in_argument = false;
    } else if (c == '"') {
      quoted = in_argument = true;
    } else {
      current += c;
      in_argument = true;
    }
  }
  if (in_argument) argv.push_back(current);
  return argv;
}

std::string ExecOf(const std::string& entry) {
  const std::size_t at = entry.find("\nExec=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + 6;
  return entry.substr(start, entry.find('\n', start) - start);
}

// Names that the quoting must carry: blanks, both quotes, '%', '$', backslash, backquote.
const char* const kOddNames[] = {"with space", "it's", "say \"hi\"", "100%", "$HOME", "back\\slash", "`id`",
                                 "all of \"it's\" 100% $x \\ `y` %%"};

TEST(DesktopEntriesTest, ExecValuesReadBackAsTheArgumentsTheyWereMadeFrom) {
  for (const char* name : kOddNames) {
    const std::vector<std::string> argv = {std::string("/home/u/") + name + "/noxwatch", "/usb", "50%", name, ""};
    EXPECT_EQ(ReadExec(sys::posix::DesktopExecValue(argv)), argv) << sys::posix::DesktopExecValue(argv);
  }
  EXPECT_EQ(sys::posix::DesktopExecValue({"/opt/noxwatch", "/usb"}), "/opt/noxwatch /usb");
}

class WrittenEntryTest : public testing::Test {
 protected:
  // A program at an odd path that writes its arguments into the pipe NOX_ARGUMENTS_PIPE names.
  std::wstring MakeProgram(const std::wstring& folder_name) {
    const std::wstring folder = folder_ / folder_name;
    EXPECT_EQ(sys::MakeDirectory(folder), kOk);
    const std::wstring program = JoinPath(folder, sys::kInstalledProgramName);
    EXPECT_TRUE(WriteTestFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$NOX_ARGUMENTS_PIPE\"\n"));
    EXPECT_EQ(chmod(HostPathOf(program).c_str(), 0755), 0);
    return program;
  }
  std::uint32_t Run(const std::string& program, const std::vector<std::wstring>& arguments) {
    std::uint32_t exit_code = 99;
    EXPECT_EQ(sys::RunProgramAndWait(sys::posix::DrivePathOfHost(program), arguments, 60000, &exit_code), kOk)
        << program;
    return exit_code;
  }

  TempFolder folder_;
};

TEST_F(WrittenEntryTest, EntriesAreValidAndTheLauncherStartsTheProgramWithItsArguments) {
  // A drive path holds no '"' or '\\' in a name, and GLib refuses to load an entry whose
  // program path holds '%' (it looks for the program before undoing "%%"): those reach the
  // launcher in an argument, and in a program path only through the reading above.
  const std::wstring program = MakeProgram(L"a b it's $HOME `id`");
  const std::wstring link = folder_ / (std::wstring(kUsbShortcutName) + sys::kShortcutExtension);
  const std::wstring odd_argument = L"say \"hi\" 50% \\ $x `y`";
  ASSERT_EQ(sys::WriteShortcut(link, program, {kUsbSwitch, odd_argument}), kOk);

  const std::string entry = ReadTestFile(link);
  EXPECT_NE(entry.find("\nName=安全打开U盘\n"), std::string::npos) << entry;
  const std::string odd_bytes = "say \"hi\" 50% \\ $x `y`";
  EXPECT_EQ(ReadExec(ExecOf(entry)), (std::vector<std::string>{HostPathOf(program), "/usb", odd_bytes}));
  struct stat status{};
  ASSERT_EQ(stat(HostPathOf(link).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);  // file managers start only executable entries
  EXPECT_EQ(Run("/usr/bin/desktop-file-validate", {link}), 0u) << entry;

  const std::string pipe = HostPathOf(folder_ / L"arguments");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const test::ScopedEnvironmentVariable pipe_name("NOX_ARGUMENTS_PIPE", pipe);
  ASSERT_EQ(Run("/usr/bin/gio", {L"launch", link}), 0u);
  // gio has started the program, which now writes; the read waits for it to finish.
  const int read_end = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_end, 0);
  std::string arguments;
  char buffer[512];
  for (ssize_t n; (n = read(read_end, buffer, sizeof buffer)) > 0;) arguments.append(buffer, n);
  close(read_end);
  EXPECT_EQ(arguments, HostPathOf(program) + "\n/usb\n" + odd_bytes + "\n");
}

TEST_F(WrittenEntryTest, AnExistingEntryKeepsAllButWhatItStartsAndReadOnlyIsNoBar) {
  const std::wstring program = MakeProgram(L"100% $x");
  const std::wstring link = folder_ / L"Quorvel.desktop";
  ASSERT_TRUE(WriteTestFile(link,
                            "# the user's edits\n[Desktop Entry]\nType=Application\nName=Mine\nIcon=shield\n"
                            "Exec=/old/noxwatch\n\n[Desktop Action scan]\nName=Scan\nExec=/old/noxwatch /f\n"));
  ASSERT_EQ(sys::SetAttributes(link, sys::kAttrReadOnly), kOk);

  EXPECT_EQ(ShortcutInstaller::MakeShortcut(link, program, {}), kOk);
  const std::string entry = ReadTestFile(link);
  EXPECT_EQ(entry,
            "# the user's edits\n[Desktop Entry]\nType=Application\nExec=" +
                sys::posix::DesktopExecValue({HostPathOf(program)}) +
                "\nName=Mine\nIcon=shield\n\n[Desktop Action scan]\nName=Scan\nExec=/old/noxwatch /f\n");
  EXPECT_EQ(ReadExec(ExecOf(entry)), std::vector<std::string>{HostPathOf(program)});
}

TEST_F(WrittenEntryTest, TheInstallsThreeEntriesAreValid) {
  const std::wstring program = folder_ / L"noxwatch.exe";
  ASSERT_TRUE(WriteTestFile(program, "MZ"));
  ASSERT_EQ(ShortcutInstaller().InstallCopy(program), kOk);
  const std::vector<std::wstring> links = ShortcutInstaller::ShortcutPaths();
  ASSERT_EQ(links.size(), 3u);
  for (const std::wstring& link : links) EXPECT_EQ(Run("/usr/bin/desktop-file-validate", {link}), 0u) << ReadTestFile(link);
  test::RemoveInstallCopy();
}

TEST(DesktopFolderTest, TheDesktopIsWhatXdgUserDirNamesButNeverTheHomeFolder) {
  std::wstring desktop;
  ASSERT_EQ(sys::GetShortcutFolder(sys::ShortcutFolder::kDesktop, &desktop), kOk);
  // The test environment keeps its desktop beside its configuration folder.
  const std::string config_folder = getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(HostPathOf(desktop), config_folder.substr(0, config_folder.rfind('/')) + "/desktop");

  TempFolder empty_config;
  const test::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", HostPathOf(empty_config.path()));
  EXPECT_NE(sys::GetShortcutFolder(sys::ShortcutFolder::kDesktop, &desktop), kOk);
}

}  // namespace
}  // namespace nox
