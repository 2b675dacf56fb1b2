// The process scan's folder sweep never follows a symbolic link, to a folder or to a file:
// a link beside a program could otherwise lead the sweep anywhere on the drive.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "detect/fingerprints.h"
#include "removal/immunisation.h"
#include "repair/process_scanner.h"
#include "support/posix/host_path_of.h"
#include "support/scan_harness.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

using test::HostPathOf;

TEST(FolderSweepLinksTest, LinksAreNeitherEnteredNorChecked) {
  const test::TempFolder swept(test::RemovableTestRoot());
  const test::TempFolder target(test::RemovableTestRoot());
  const std::string threat(3000, 'l');
  test::ScanHarness scan;
  scan.detector.AddCrc(
      Crc32(0, reinterpret_cast<const std::uint8_t*>(threat.data()), static_cast<std::int32_t>(threat.size())));
  ProcessScanner scanner(scan.context, scan.file_check);
  std::wstring below = target / L"below";
  ASSERT_TRUE(Succeeded(CreateFolderChain(&below, false)));
  const std::wstring in_target = target / L"in-target.dat";
  const std::wstring in_below = target / L"below\\in-below.dat";
  ASSERT_TRUE(test::WriteTestFile(in_target, threat));
  ASSERT_TRUE(test::WriteTestFile(in_below, threat));
  ASSERT_EQ(sys::MakeDirectory(swept / L"sub"), kOk);
  ASSERT_EQ(symlink(HostPathOf(target.path()).c_str(), HostPathOf(swept / L"folder-link").c_str()), 0);
  ASSERT_EQ(symlink(HostPathOf(target.path()).c_str(), HostPathOf(swept / L"sub\\folder-link").c_str()), 0);
  ASSERT_EQ(symlink(HostPathOf(in_target).c_str(), HostPathOf(swept / L"file-link.dat").c_str()), 0);
  ASSERT_EQ(symlink(HostPathOf(in_target).c_str(), HostPathOf(swept / L"sub\\file-link.dat").c_str()), 0);

  std::wstring folder = swept.path();
  EXPECT_EQ(scanner.SweepFolder(&folder), kOk);

  EXPECT_TRUE(sys::PathExists(in_target));
  EXPECT_TRUE(sys::PathExists(in_below));
  EXPECT_TRUE(scan.Removals().empty());
  EXPECT_EQ(scan.Counters()[kCounterScanned], 0);
}

}  // namespace
}  // namespace nox
