// Starting programs on Linux: arguments reach the program exactly as given (no shell sees
// them), and a missing program or desktop handler fails cleanly.
#include "sys/program_start.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/posix/host_path.h"

namespace nox::sys {
namespace {

namespace fs = std::filesystem;

class ProgramStartTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/noxwatch-start-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static std::wstring DrivePath(const fs::path& host) { return posix::DrivePathOfHost(host.string()); }

  fs::path dir_;
};

TEST_F(ProgramStartTest, ArgumentsReachTheProgramUntouchedByAnyShell) {
  const std::string name = "a b;touch pwned$(id)`id`&|'q\"*.txt";
  const fs::path target = dir_ / name;
  ASSERT_EQ(StartProgram(DrivePath("/usr/bin/touch"), {posix::WideNameOf(target.string())}, true), kOk);

  // The child runs on its own; give it a generous while to make its file.
  for (int i = 0; i < 1000 && !fs::exists(target); ++i) usleep(10000);
  ASSERT_TRUE(fs::exists(target));
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string(), name);
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(ProgramStartTest, MissingProgramIsFileNotFound) {
  EXPECT_EQ(StartProgram(DrivePath(dir_ / "absent"), {}, true), StatusFromWin32(win32_error::kFileNotFound));
  EXPECT_EQ(LastError(), win32_error::kFileNotFound);
}

TEST_F(ProgramStartTest, FaultSeamStopsTheStart) {
  ScopedFault fault(FaultOp::kStartProgram, 1, false, win32_error::kAccessDenied);
  const fs::path target = dir_ / "never";
  EXPECT_EQ(StartProgram(DrivePath("/usr/bin/touch"), {posix::WideNameOf(target.string())}, true),
            StatusFromWin32(win32_error::kAccessDenied));
  usleep(100000);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(ProgramStartTest, DesktopOpenWithoutXdgOpenIsFileNotFound) {
  const fs::path file = dir_ / "report.txt";
  std::ofstream(file) << "x";
  // An empty PATH stands for a machine without xdg-open, and never starts a real one here.
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", dir_.c_str(), 1);
  const Status desktop = OpenWithDesktop(DrivePath(file));
  const Status viewer = OpenInTextViewer(DrivePath(file));
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(desktop, StatusFromWin32(win32_error::kFileNotFound));
  EXPECT_EQ(viewer, StatusFromWin32(win32_error::kFileNotFound));
  EXPECT_EQ(OpenWithDesktop(DrivePath(dir_ / "absent.txt")), StatusFromWin32(win32_error::kFileNotFound));
}

}  // namespace
}  // namespace nox::sys
