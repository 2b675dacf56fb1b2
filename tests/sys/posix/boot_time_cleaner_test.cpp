// The boot-time cleaner's systemd unit: its text as systemd reads it (checked by
// systemd-analyze verify), and its installation into the unit folder.
#include "sys/boot_time_cleaner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process_environment.h"
#include "sys/posix/boot_clean_unit.h"
#include "sys/posix/drive_map.h"

namespace nox::sys {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path UnitFolder() { return std::getenv("NOXWATCH_UNIT_FOLDER"); }

TEST(BootCleanUnitTest, QuotesWhatSystemdWouldReadOtherwise) {
  std::string text;
  ASSERT_TRUE(posix::BootCleanUnitText("/opt/nox watch/noxwatch-bootclean",
                                       {{"NOXWATCH_DRIVES", "E=removable:/media/a \"b\"\\c 100%"}}, &text));
  EXPECT_NE(text.find("Environment=\"NOXWATCH_DRIVES=E=removable:/media/a \\\"b\\\"\\\\c 100%%\"\n"), std::string::npos);
  EXPECT_NE(text.find("ExecStart=\"/opt/nox watch/noxwatch-bootclean\"\n"), std::string::npos);
  EXPECT_NE(text.find("After=local-fs.target\n"), std::string::npos);
  EXPECT_NE(text.find("Before=display-manager.service"), std::string::npos);
  EXPECT_FALSE(posix::BootCleanUnitText("/x", {{"NOXWATCH_WINDOWS", "C:\\Windows\nExecStart=/bin/evil"}}, &text));
}

TEST(BootCleanUnitTest, InstalledUnitIsEnabledAndPassesSystemdsCheck) {
  ASSERT_FALSE(BootTimeCleanerInstalled());
  // The unit names the cleaner beside the running program; the test executable stands in for
  // the program, so the built cleaner is put beside it for the length of the test.
  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "noxwatch-bootclean";
  const fs::path built = fs::path(NOX_BOOTCLEAN_PATH);
  const bool made_here = !fs::exists(beside);
  if (made_here) fs::copy_file(built, beside);
  const Status installed = InstallBootTimeCleaner();
  EXPECT_EQ(installed, kOk);
  EXPECT_TRUE(BootTimeCleanerInstalled());
  EXPECT_FALSE(ProcessBootListAtProgramStart());
  const fs::path unit = UnitFolder() / posix::kBootCleanUnitName;
  const std::string text = ReadAll(unit);
  EXPECT_NE(text.find("Environment=\"NOXWATCH_REGISTRY=" + std::string(std::getenv("NOXWATCH_REGISTRY")) + "\""),
            std::string::npos);
  // The letters the list was written under, whatever is mounted at boot.
  const std::string drives = std::getenv("NOXWATCH_DRIVES");
  EXPECT_NE(text.find("Environment=\"NOXWATCH_DRIVES=" + drives + "\""), std::string::npos) << text;
  EXPECT_EQ(fs::read_symlink(UnitFolder() / "multi-user.target.wants" / posix::kBootCleanUnitName), unit);

  const bool can_verify = system("command -v systemd-analyze >/dev/null 2>&1") == 0;
  std::string output;
  int verified = 0;
  if (can_verify) {
    const std::string command = "SYSTEMD_LOG_LEVEL=err systemd-analyze verify --man=no '" + unit.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    verified = pclose(pipe);
  }
  fs::remove(UnitFolder() / "multi-user.target.wants" / posix::kBootCleanUnitName);
  fs::remove(unit);
  if (made_here) fs::remove(beside);
  if (!can_verify) GTEST_SKIP() << "systemd-analyze is not installed";
  EXPECT_EQ(verified, 0) << output;
}

// Without the unit (here: no cleaner to name in it, as without the right to install it), the
// program's own start processes the list, but only over the drives it was written over.
TEST(BootCleanUnitTest, ProgramStartProcessesTheListOnlyOverTheDrivesItWasWrittenOver) {
  ASSERT_FALSE(BootTimeCleanerInstalled());
  ASSERT_FALSE(fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "noxwatch-bootclean"));
  EXPECT_FALSE(Succeeded(InstallBootTimeCleaner()));
  EXPECT_TRUE(ProcessBootListAtProgramStart());
  {
    test::ScopedEnvironmentVariable other("NOXWATCH_DRIVES", "E=removable:" + fs::temp_directory_path().string());
    posix::ReloadDriveMap();
    EXPECT_FALSE(ProcessBootListAtProgramStart());
  }
  posix::ReloadDriveMap();
  EXPECT_TRUE(ProcessBootListAtProgramStart());
}

}  // namespace
}  // namespace nox::sys
