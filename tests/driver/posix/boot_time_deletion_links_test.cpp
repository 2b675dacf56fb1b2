// The Linux boot-time cleaner and what a hostile drive or list can point at: links on the
// drive, and host files outside every listed drive. None of them is deleted or followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/bootclean/boot_time_deletion.h"
#include "removal/boot_delete_list.h"
#include "support/posix/host_path_of.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"
#include "sys/registry.h"
#include "sys/system_paths.h"

namespace nox::driver {
namespace {

void WriteList(const std::vector<std::wstring>& paths) {
  BootDeleteListValue list;
  for (const std::wstring& path : paths) ASSERT_EQ(list.Add(path), kOk);
  sys::RegistryKey key;
  ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kBootListKey, &key), kOk);
  ASSERT_EQ(key.SetValue(kBootListValueName, sys::kRegBinary, list.Serialize()), kOk);
}

TEST(BootTimeDeletionLinksTest, LinksAndHostPathsAreNeverFollowedOrDeleted) {
  test::TempFolder outside;  // on the host, under the reserved letter
  test::TempFolder drive_folder(test::RemovableTestRoot());
  ASSERT_TRUE(test::WriteTestFile(outside / L"victim.txt", "keep"));
  const std::string outside_host = test::HostPathOf(outside.path());
  const std::string drive_host = test::HostPathOf(drive_folder.path());
  ASSERT_EQ(symlink(outside_host.c_str(), (drive_host + "/linked").c_str()), 0);
  ASSERT_EQ(symlink((outside_host + "/victim.txt").c_str(), (drive_host + "/victim.exe").c_str()), 0);

  WriteList({drive_folder / L"linked\\victim.txt", drive_folder / L"victim.exe", outside / L"victim.txt"});
  RunBootTimeDeletion();

  EXPECT_TRUE(std::filesystem::exists(outside_host + "/victim.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(drive_host + "/linked"));
  EXPECT_TRUE(std::filesystem::is_symlink(drive_host + "/victim.exe"));
  sys::RegistryKey key;
  sys::RegistryValue value;
  ASSERT_EQ(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kBootListKey, false, &key), kOk);
  EXPECT_FALSE(Succeeded(key.QueryValue(kBootListValueName, &value)));
}

}  // namespace
}  // namespace nox::driver
