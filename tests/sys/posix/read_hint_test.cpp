// The read hint against Linux's page cache: a file hinted comes into the cache without anyone
// reading it, and the hint holds no descriptor once it returns; what the reader would not open
// (a link at the name, a link out of the drive, a folder, a pipe, a missing name) is refused
// without blocking, and nothing is read through it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/posix/host_path_of.h"
#include "support/posix/page_cache.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/read_hint.h"

namespace nox::test {
namespace {

class ReadHintTest : public testing::Test {
 protected:
  // A file of `size` bytes at `path`, out of the page cache; its host path.
  static std::string EvictedFile(const std::wstring& path, std::size_t size) {
    EXPECT_TRUE(WriteTestFile(path, std::string(size, 'h')));
    const std::string host = HostPathOf(path);
    EXPECT_TRUE(EvictFromPageCache(host));
    return host;
  }

  TempFolder drive_folder_{RemovableTestRoot()};
  TempFolder outside_;  // on the reserved letter, outside every drive
};

TEST_F(ReadHintTest, AFileHintedComesIntoTheCacheAndNothingStaysOpen) {
  const std::wstring path = drive_folder_ / L"next.bin";
  const std::string host = EvictedFile(path, 64 * 1024);
  if (PagesInCache(host) != 0) GTEST_SKIP() << "this file system keeps its files in memory";
  const std::size_t open_before = OpenDescriptors();
  EXPECT_EQ(sys::HintRead(path), kOk);
  EXPECT_EQ(OpenDescriptors(), open_before);
  std::vector<std::string> missing;
  EXPECT_TRUE(ComeIntoPageCache({host}, &missing));
}

TEST_F(ReadHintTest, WhatTheReaderWouldNotOpenIsRefusedAndNothingIsReadThroughIt) {
  const std::string target = EvictedFile(drive_folder_ / L"target.bin", 64 * 1024);
  const std::string secret = EvictedFile(outside_ / L"secret.bin", 64 * 1024);
  if (PagesInCache(target) != 0 || PagesInCache(secret) != 0) {
    GTEST_SKIP() << "this file system keeps its files in memory";
  }
  const std::string folder = HostPathOf(drive_folder_.path());
  ASSERT_EQ(symlink((folder + "/target.bin").c_str(), (folder + "/link.bin").c_str()), 0);
  ASSERT_EQ(symlink(HostPathOf(outside_.path()).c_str(), (folder + "/out").c_str()), 0);
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0644), 0);

  const std::size_t open_before = OpenDescriptors();
  for (const wchar_t* name : {L"link.bin", L"out\\secret.bin", L"sub", L"pipe", L"missing.bin"}) {
    EXPECT_EQ(sys::HintRead(drive_folder_ / name), kFail) << name;
  }
  EXPECT_EQ(OpenDescriptors(), open_before);
  // A hint given after the refused ones has come in: what they named would have too.
  const std::string control = EvictedFile(drive_folder_ / L"control.bin", 64 * 1024);
  ASSERT_EQ(sys::HintRead(drive_folder_ / L"control.bin"), kOk);
  std::vector<std::string> missing;
  ASSERT_TRUE(ComeIntoPageCache({control}, &missing));
  EXPECT_EQ(PagesInCache(target), 0u);
  EXPECT_EQ(PagesInCache(secret), 0u);
}

}  // namespace
}  // namespace nox::test
