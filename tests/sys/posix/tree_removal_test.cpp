// Folder-tree removal on Linux: it starts no program (no shell, whatever the names), and
// symbolic links inside the tree are removed as links, never followed out of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scan_harness.h"
#include "support/posix/host_path_of.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"

namespace nox {
namespace {

using test::HostPathOf;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs this test executable again under strace, with only the metacharacter tree test
// selected, and reads which programs it started.
TEST(TreeRemovalTest, StartsNoProgram) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  test::TempFolder folder;
  const std::string trace = HostPathOf(folder / L"trace.txt");
  const std::string output = HostPathOf(folder / L"output.txt");
  // LeakSanitizer cannot run under ptrace; the traced run does without it.
  const std::string command = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                              "strace -f -qq -e trace=execve,fork,vfork -o '" + trace + "' '" + self +
                              "' --gtest_filter=ThreatRemovalTest.ShellMetacharacterTreeIsRemovedWhole >'" +
                              output + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(output);
  ASSERT_NE(ReadAll(output).find("[  PASSED  ] 1 test"), std::string::npos) << ReadAll(output);

  std::istringstream lines(ReadAll(trace));
  std::string line;
  int execs = 0;
  std::string unexpected;
  while (std::getline(lines, line)) {
    if (line.find("execve(") != std::string::npos && ++execs > 1) unexpected += line + "\n";
    if (line.find("fork(") != std::string::npos) unexpected += line + "\n";
  }
  EXPECT_EQ(execs, 1);  // the test executable itself
  EXPECT_EQ(unexpected, "");
}

TEST(TreeRemovalTest, LinksAreRemovedNotFollowed) {
  test::TempFolder outside{test::RemovableTestRoot()};
  ASSERT_TRUE(test::WriteTestFile(outside / L"precious.txt", "keep"));
  test::TempFolder folder{test::RemovableTestRoot()};
  const std::wstring root = folder / L"tree";
  ASSERT_EQ(sys::MakeDirectory(root), kOk);
  ASSERT_EQ(sys::MakeDirectory(root + L"\\config"), kOk);  // holds "con": removed without listing
  const std::string target = HostPathOf(outside.path());
  ASSERT_EQ(symlink(target.c_str(), HostPathOf(root + L"\\link").c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), HostPathOf(root + L"\\config\\link").c_str()), 0);
  ASSERT_EQ(symlink((target + "/precious.txt").c_str(), HostPathOf(root + L"\\file-link").c_str()), 0);

  test::ScanHarness scan;
  EXPECT_EQ(scan.removal.RemoveTree(root, kKindKnownPath), kOk);

  EXPECT_FALSE(sys::PathExists(root));
  EXPECT_EQ(test::ReadTestFile(outside / L"precious.txt"), "keep");
}

}  // namespace
}  // namespace nox
