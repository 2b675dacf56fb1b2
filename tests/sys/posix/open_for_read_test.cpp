// Opening an existing file for reading: the quick ways (one name from the open listing of its
// folder, one walk beneath the drive's root) must give what the general resolution gives, for
// plain names, other spellings, links inside and out of the drive, folders and missing names.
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
#include "sys/dir_list.h"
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
  // Each way once without a listing, then again while the folder and its subfolder are being
  // listed, as during a walk: the links among the listed entries must not pass for folders of
  // the drive.
  for (const bool listed : {false, true}) {
    DirectoryListing listing;
    DirectoryListing sub_listing;
    if (listed) {
      ASSERT_EQ(listing.Open(folder_ / L"*"), kOk);
      ASSERT_EQ(sub_listing.Open(folder_ / L"sub\\*"), kOk);
    }
    for (const bool sized : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + std::wcslen(c.name)) << (listed ? " listed" : "")
                                        << (sized ? " OpenToRead" : " Open"));
        std::uint64_t size = 99;
        File file = sized ? File::OpenToRead(folder_ / c.name, kShareRead, &size)
                          : File::Open(folder_ / c.name, FileAccess::kRead, kShareRead, FileDisposition::kOpenExisting);
        if (c.content == nullptr) {
          EXPECT_FALSE(file.IsOpen());
          EXPECT_EQ(LastError(), c.error);
          if (sized) {
            EXPECT_EQ(size, 0u);
          }
          continue;
        }
        ASSERT_TRUE(file.IsOpen());
        std::string read(64, '\0');
        std::size_t count = 0;
        ASSERT_EQ(file.Read(read.data(), read.size(), &count), kOk);
        read.resize(count);
        EXPECT_EQ(read, c.content);
        if (sized) {
          EXPECT_EQ(size, read.size());
        }
      }
    }
  }
}

// Companion names are looked up in a folder while its parent is listed: an absent name is
// absent, one in another case is found, and a link among the listed entries that leads out of
// the drive is refused.
TEST_F(OpenForReadTest, LookupsBelowAListedFolderKeepToTheDrive) {
  DirectoryListing listing;
  ASSERT_EQ(listing.Open(folder_ / L"*"), kOk);
  EXPECT_EQ(GetAttributes(folder_ / L"sub\\usp10.dll"), kInvalidAttributes);
  EXPECT_EQ(LastError(), win32_error::kFileNotFound);
  EXPECT_NE(GetAttributes(folder_ / L"sub\\DEEP.TXT"), kInvalidAttributes);
  EXPECT_EQ(GetAttributes(folder_ / L"out_abs\\usp10.dll"), kInvalidAttributes);
  EXPECT_EQ(LastError(), win32_error::kAccessDenied);
  EXPECT_EQ(GetAttributes(folder_ / L"out_abs\\secret.txt"), kInvalidAttributes);
  EXPECT_EQ(LastError(), win32_error::kAccessDenied);
}

}  // namespace
}  // namespace nox::sys::posix
