// Copies of a sparse file: a program of gigabytes that holds a few kilobytes of data must not
// become gigabytes on the disk that takes its copy (a backup, a copy by path).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/checked_file.h"
#include "sys/files.h"
#include "sys/held_folder.h"
#include "sys/posix/host_path.h"

namespace nox::sys::posix {
namespace {

constexpr off_t kSparseSize = 4ll << 30;  // 4 GiB, of which two blocks hold data
constexpr off_t kTailOffset = kSparseSize - 4096;

std::string HostOf(const std::wstring& path) {
  HostPath host;
  return ResolveHostPath(path, &host) ? host.path : std::string();
}

// The file's bytes at `offset`, as many as `size`.
std::string BytesAt(const std::string& path, off_t offset, std::size_t size) {
  std::string bytes(size, '?');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? -1 : pread(fd, bytes.data(), size, offset);
  if (fd >= 0) close(fd);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

TEST(SparseCopyTest, EveryCopyKeepsTheHolesAndTheWholeLength) {
  test::TempFolder drive{test::RemovableTestRoot()};
  test::TempFolder backups{test::RemovableTestRoot()};
  const std::wstring source = drive / L"Photos.exe";
  const std::string host = HostOf(source);
  {
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "MZ head", 7, 0), 7);
    ASSERT_EQ(pwrite(fd, "tail", 4, kTailOffset), 4);
    ASSERT_EQ(ftruncate(fd, kSparseSize), 0);
    close(fd);
  }
  struct Case {
    const char* how;
    std::wstring copy;
    std::function<Status()> make;
  };
  const Case cases[] = {
      {"checked file into a held folder", backups / L"Photos.exe_1",
       [&] {
         CheckedFile file;
         HeldFolder held;
         if (Failed(CheckedFile::Open(source, &file)) || Failed(HeldFolder::Open(backups.path(), &held))) return kFail;
         return file.CopyTo(held, L"Photos.exe_1");
       }},
      {"copy by path", backups / L"Photos.exe_2", [&] { return CopyFileTo(source, backups / L"Photos.exe_2", true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(c.make(), kOk);
    const std::string copy = HostOf(c.copy);
    struct stat st{};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kSparseSize);
    // A dense copy would take all 4 GiB; the data takes a few blocks.
    EXPECT_LT(static_cast<off_t>(st.st_blocks) * 512, 1 << 20);
    EXPECT_EQ(BytesAt(copy, 0, 7), "MZ head");
    EXPECT_EQ(BytesAt(copy, kTailOffset, 4), "tail");
    EXPECT_EQ(BytesAt(copy, kSparseSize / 2, 4), std::string(4, '\0'));
  }
}

}  // namespace
}  // namespace nox::sys::posix
