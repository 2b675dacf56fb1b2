// Changes to a drive on Linux act through the entry's folder opened beneath the drive's root
// with no link on the way: a folder of the drive that is (or becomes) a link to somewhere
// else never carries a change there, and pipes never hold up an open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "scoped_drive_map.h"
#include "sys/checked_file.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/held_folder.h"
#include "sys/last_error.h"
#include "sys/status.h"

namespace nox {
namespace {

namespace fs = std::filesystem;

void WriteHostFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ChangesBeneathRootTest : public testing::Test {
 protected:
  void SetUp() override {
    drives_.Map({{'E', "removable"}});
    drive_ = drives_.base() / "E";
    outside_ = drives_.base() / "outside";
    fs::create_directories(outside_);
    WriteHostFile(outside_ / "victim.txt", "outside");
    fs::create_directories(drive_ / "real");
    WriteHostFile(drive_ / "real" / "victim.txt", "inside");
  }

  test::ScopedDriveMap drives_;
  fs::path drive_;
  fs::path outside_;
};

TEST_F(ChangesBeneathRootTest, NoChangeGoesThroughALinkedFolder) {
  // One link leads out of the drive, the others stay inside it: a change follows none. The
  // relative ones never leave the root, so only the refusal of every link stops them.
  fs::create_directory_symlink(outside_, drive_ / "out");
  fs::create_directory_symlink(drive_ / "real", drive_ / "in");
  fs::create_directory_symlink("real", drive_ / "near");
  fs::create_directories(drive_ / "a");
  fs::create_directory_symlink("../real", drive_ / "a" / "b");
  const std::function<Status(const std::wstring&)> kChanges[] = {
      [](const std::wstring& folder) { return sys::RemoveFile(folder + L"\\victim.txt"); },
      [](const std::wstring& folder) { return sys::SetAttributes(folder + L"\\victim.txt", sys::kAttrHidden); },
      [](const std::wstring& folder) { return sys::MoveFileTo(folder + L"\\victim.txt", folder + L"\\moved.txt", false); },
      [](const std::wstring& folder) { return sys::MakeDirectory(folder + L"\\made"); },
      [](const std::wstring& folder) { return sys::CopyFileTo(L"E:\\real\\victim.txt", folder + L"\\copy.txt", false); },
      [](const std::wstring& folder) {
        sys::File file = sys::File::Open(folder + L"\\victim.txt", sys::FileAccess::kWrite, 0,
                                         sys::FileDisposition::kCreateAlways);
        return file.IsOpen() ? kOk : StatusFromWin32(sys::LastError());
      },
      [](const std::wstring& folder) {
        sys::CheckedFile file;
        return sys::CheckedFile::Open(folder + L"\\victim.txt", &file);
      },
  };
  for (const wchar_t* folder : {L"E:\\out", L"E:\\in", L"E:\\near", L"E:\\a\\b"}) {
    for (const auto& change : kChanges) {
      EXPECT_EQ(change(folder), StatusFromWin32(win32_error::kAccessDenied)) << "through " << fs::path(folder);
    }
  }
  EXPECT_EQ(ReadHostFile(outside_ / "victim.txt"), "outside");
  EXPECT_EQ(ReadHostFile(drive_ / "real" / "victim.txt"), "inside");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(drive_ / "real"), fs::directory_iterator()), 1);
  char attribute[16];
  EXPECT_LT(getxattr((drive_ / "real" / "victim.txt").c_str(), "user.DOSATTRIB", attribute, sizeof attribute), 0);
}

TEST_F(ChangesBeneathRootTest, HeldFileIsTheOneChangedAfterItsFolderIsSwappedForALink) {
  sys::CheckedFile file;
  ASSERT_EQ(sys::CheckedFile::Open(L"E:\\real\\victim.txt", &file), kOk);
  // Another process swaps the folder for a link to the outside folder, which holds a file of
  // the same name.
  fs::rename(drive_ / "real", drive_ / "moved");
  fs::create_directory_symlink(outside_, drive_ / "real");

  EXPECT_EQ(file.SetAttributes(sys::kAttrHidden | sys::kAttrSystem), kOk);
  EXPECT_EQ(sys::GetAttributes(L"E:\\moved\\victim.txt") & (sys::kAttrHidden | sys::kAttrSystem),
            sys::kAttrHidden | sys::kAttrSystem);
  char bytes[16] = {};
  std::size_t read = 0;
  ASSERT_EQ(file.ReadAt(0, bytes, sizeof bytes, &read), kOk);
  EXPECT_EQ(std::string(bytes, read), "inside");
  EXPECT_EQ(file.Delete(), kOk);

  EXPECT_FALSE(fs::exists(drive_ / "moved" / "victim.txt"));
  EXPECT_EQ(ReadHostFile(outside_ / "victim.txt"), "outside");
  char attribute[16];
  EXPECT_LT(getxattr((outside_ / "victim.txt").c_str(), "user.DOSATTRIB", attribute, sizeof attribute), 0);
}

TEST_F(ChangesBeneathRootTest, HeldFileIsNotDeletedWhenItsNameNowNamesAnotherFile) {
  sys::CheckedFile file;
  ASSERT_EQ(sys::CheckedFile::Open(L"E:\\real\\victim.txt", &file), kOk);
  fs::rename(drive_ / "real" / "victim.txt", drive_ / "real" / "old.txt");
  WriteHostFile(drive_ / "real" / "victim.txt", "newcomer");

  EXPECT_EQ(file.Delete(), StatusFromWin32(win32_error::kAccessDenied));
  EXPECT_EQ(ReadHostFile(drive_ / "real" / "victim.txt"), "newcomer");
  EXPECT_TRUE(fs::exists(drive_ / "real" / "old.txt"));
}

TEST_F(ChangesBeneathRootTest, PipesAreNeverOpenedAsFiles) {
  ASSERT_EQ(mkfifo((drive_ / "real" / "pipe.exe").c_str(), 0666), 0);
  // Each of these would wait forever for a writer if it opened the pipe for reading.
  std::uint64_t size = 0;
  EXPECT_FALSE(sys::File::Open(L"E:\\real\\pipe.exe", sys::FileAccess::kRead, sys::kShareRead,
                               sys::FileDisposition::kOpenExisting).IsOpen());
  EXPECT_FALSE(sys::File::OpenToRead(L"E:\\REAL\\PIPE.EXE", sys::kShareRead, &size).IsOpen());
  sys::CheckedFile file;
  EXPECT_EQ(sys::CheckedFile::Open(L"E:\\real\\pipe.exe", &file), StatusFromWin32(win32_error::kAccessDenied));
  EXPECT_FALSE(sys::File::Open(L"E:\\real\\pipe.exe", sys::FileAccess::kWrite, 0, sys::FileDisposition::kOpenAlways)
                   .IsOpen());
}

TEST_F(ChangesBeneathRootTest, CopyOfAHeldFileNeverReplacesOrFollowsALink) {
  sys::CheckedFile file;
  ASSERT_EQ(sys::CheckedFile::Open(L"E:\\real\\victim.txt", &file), kOk);
  fs::create_symlink(outside_ / "victim.txt", drive_ / "link.txt");
  WriteHostFile(drive_ / "taken.txt", "taken");
  sys::HeldFolder root;
  ASSERT_EQ(sys::HeldFolder::Open(L"E:\\", &root), kOk);

  EXPECT_EQ(file.CopyTo(root, L"link.txt"), StatusFromWin32(win32_error::kFileExists));
  EXPECT_EQ(file.CopyTo(root, L"taken.txt"), StatusFromWin32(win32_error::kFileExists));
  EXPECT_EQ(file.CopyTo(root, L"copy.txt"), kOk);

  EXPECT_EQ(ReadHostFile(outside_ / "victim.txt"), "outside");
  EXPECT_EQ(ReadHostFile(drive_ / "taken.txt"), "taken");
  EXPECT_EQ(ReadHostFile(drive_ / "copy.txt"), "inside");
  // Nor is a folder that is a link taken as the one to copy into.
  fs::create_directory_symlink(drive_ / "real", drive_ / "in");
  sys::HeldFolder through_link;
  EXPECT_EQ(sys::HeldFolder::Open(L"E:\\in", &through_link), StatusFromWin32(win32_error::kAccessDenied));
}

TEST_F(ChangesBeneathRootTest, OnlyARegularFileReachedWithoutLinksIsDeniedItself) {
  // The fault seam denies the entry's own open, as a mode or ACL would for a process without
  // root's rights; only a regular file reached through real folders counts as denied itself.
  fs::create_directory_symlink(outside_, drive_ / "out");
  fs::create_symlink(outside_ / "victim.txt", drive_ / "real" / "link.exe");
  ASSERT_EQ(mkfifo((drive_ / "real" / "pipe.exe").c_str(), 0666), 0);
  fs::create_directories(drive_ / "real" / "folder.exe");
  const struct {
    const wchar_t* path;
    bool denied_itself;
  } cases[] = {
      {L"E:\\real\\victim.txt", true},
      {L"E:\\out\\victim.txt", false},
      {L"E:\\real\\link.exe", false},
      {L"E:\\real\\pipe.exe", false},
      {L"E:\\real\\folder.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.path));
    sys::ScopedFault denied(sys::FaultOp::kOpenFile, 1, true, win32_error::kAccessDenied);
    sys::CheckedFile file;
    bool denied_itself = !c.denied_itself;
    EXPECT_EQ(sys::CheckedFile::Open(c.path, &file, &denied_itself), StatusFromWin32(win32_error::kAccessDenied));
    EXPECT_EQ(denied_itself, c.denied_itself);
  }
  EXPECT_EQ(ReadHostFile(outside_ / "victim.txt"), "outside");
}

}  // namespace
}  // namespace nox
