// Opening an existing file for reading: the one-walk way beneath the drive's root must give
// what the general resolution gives, for plain names, other spellings, links inside and out of
// the drive, folders and missing names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <fstream>
#include <string>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/posix/host_path.h"

namespace nox::sys::posix {
namespace {

class OpenForReadTest : public testing::Test {
 protected:
  void SetUp() override {
    HostPath host;
    ASSERT_TRUE(ResolveHostPath(folder_.path(), &host));
    host_ = host.path;
    HostPath out;
    ASSERT_TRUE(ResolveHostPath(outside_.path(), &out));
    std::ofstream(out.path + "/secret.txt") << "secret";
    ASSERT_TRUE(test::WriteTestFile(folder_ / L"Inside.txt", "inside"));
    ASSERT_EQ(mkdir((host_ + "/sub").c_str(), 0755), 0);
    ASSERT_TRUE(test::WriteTestFile(folder_ / L"sub\\deep.txt", "deep"));
    ASSERT_EQ(symlink((host_ + "/Inside.txt").c_str(), (host_ + "/abs_file_link").c_str()), 0);
    ASSERT_EQ(symlink("Inside.txt", (host_ + "/rel_file_link").c_str()), 0);
    ASSERT_EQ(symlink((host_ + "/sub").c_str(), (host_ + "/abs_folder_link").c_str()), 0);
    ASSERT_EQ(symlink("sub", (host_ + "/rel_folder_link").c_str()), 0);
    ASSERT_EQ(symlink(out.path.c_str(), (host_ + "/out_abs").c_str()), 0);
    std::string relative_out;
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::count(host_.begin(), host_.end(), '/')); ++i) {
      relative_out += "../";
    }
    relative_out += out.path.substr(1);
    ASSERT_EQ(symlink(relative_out.c_str(), (host_ + "/out_rel").c_str()), 0);
  }

  test::TempFolder folder_{test::RemovableTestRoot()};
  test::TempFolder outside_;  // on the reserved letter, outside every drive
  std::string host_;
};

TEST_F(OpenForReadTest, OpensWhatTheResolutionAllowsAndRefusesTheRest) {
  struct Case {
    const wchar_t* name;
    const char* content;    // null: the open must fail
    std::uint32_t error;    // with this error
  };
  const Case cases[] = {
      {L"Inside.txt", "inside", 0},
      {L"INSIDE.TXT", "inside", 0},
      {L"sub\\deep.txt", "deep", 0},
      {L"SUB\\Deep.txt", "deep", 0},
      {L"abs_file_link", "inside", 0},
      {L"rel_file_link", "inside", 0},
      {L"abs_folder_link\\deep.txt", "deep", 0},
      {L"rel_folder_link\\deep.txt", "deep", 0},
      {L"out_abs\\secret.txt", nullptr, win32_error::kAccessDenied},
      {L"out_rel\\secret.txt", nullptr, win32_error::kAccessDenied},
      {L"sub", nullptr, win32_error::kAccessDenied},
      {L"missing.txt", nullptr, win32_error::kFileNotFound},
      {L"nul", nullptr, win32_error::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + std::wcslen(c.name)));
    File file = File::Open(folder_ / c.name, FileAccess::kRead, kShareRead, FileDisposition::kOpenExisting);
    if (c.content == nullptr) {
      EXPECT_FALSE(file.IsOpen());
      EXPECT_EQ(LastError(), c.error);
      continue;
    }
    ASSERT_TRUE(file.IsOpen());
    std::string read(64, '\0');
    std::size_t count = 0;
    ASSERT_EQ(file.Read(read.data(), read.size(), &count), kOk);
    read.resize(count);
    EXPECT_EQ(read, c.content);
  }
}

}  // namespace
}  // namespace nox::sys::posix
