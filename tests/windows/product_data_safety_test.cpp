// The shipped signatures against a clean system: deleting a legitimate file is the worst
// thing the cleaner can do, so no file of the Windows and Program Files folders may have a
// CRC-32 in the signature set, and no known-bad path may name anything that exists there or
// a folder that holds such files. Under wine64 this is the fresh prefix of the test run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "detect/signature_resources.h"
#include "fs/file_fingerprints.h"
#include "fs/known_path_list.h"
#include "sys/codepage.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/resources.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

struct Entry {
  std::wstring path;
  std::uint32_t attributes = 0;
};

// Every file and folder below `folder`, without following links.
void Walk(const std::wstring& folder, std::vector<Entry>* entries) {
  sys::DirectoryListing listing;
  if (Failed(listing.Open(JoinPath(folder, L"*")))) return;
  sys::FindData data;
  while (listing.Next(&data)) {
    const std::wstring path = JoinPath(folder, data.name);
    entries->push_back({path, data.attributes});
    if ((data.attributes & sys::kAttrDirectory) != 0 && (data.attributes & sys::kAttrReparsePoint) == 0) {
      Walk(path, entries);
    }
  }
}

// The system's own files: the Windows folder and every "Program Files*" folder of its drive.
std::vector<Entry> SystemEntries() {
  std::wstring windows;
  EXPECT_EQ(sys::GetWindowsFolder(&windows), kOk);
  std::vector<Entry> entries;
  Walk(windows, &entries);
  const std::wstring root = windows.substr(0, 3);
  sys::DirectoryListing listing;
  if (Succeeded(listing.Open(root + L"Program Files*"))) {
    sys::FindData data;
    while (listing.Next(&data)) Walk(root + data.name, &entries);
  }
  return entries;
}

class ProductDataSafetyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { entries_ = new std::vector<Entry>(SystemEntries()); }
  static void TearDownTestSuite() {
    delete entries_;
    entries_ = nullptr;
  }
  static std::vector<Entry>* entries_;
};
std::vector<Entry>* ProductDataSafetyTest::entries_ = nullptr;

TEST_F(ProductDataSafetyTest, NoSystemFileHasACrcOfTheSignatureSet) {
  const auto resource = sys::FindResourceBytes(sys::NamedResourceType(kSignatureResourceType), kCrcSetResourceId);
  std::vector<std::uint32_t> set;
  ASSERT_EQ(LoadSignatures(resource, &set), kOk);
  ASSERT_FALSE(set.empty());
  std::size_t files = 0;
  for (const Entry& entry : *entries_) {
    if ((entry.attributes & sys::kAttrDirectory) != 0) continue;
    std::uint32_t crc = 0;
    // Files the fingerprints cannot take (empty or of 5 MiB and more) are never matched.
    if (Failed(Crc32OfFile(entry.path.c_str(), &crc))) continue;
    ++files;
    EXPECT_FALSE(ContainsCrc(set, crc)) << sys::WideToAnsi(entry.path);
  }
  EXPECT_GT(files, 100u) << "the walk found too little of the system to prove anything";
}

TEST_F(ProductDataSafetyTest, NoKnownPathNamesOrHoldsASystemFile) {
  KnownPathList list;
  ASSERT_EQ(list.Load(), kOk);
  for (std::wstring path : list.paths()) {
    EXPECT_FALSE(sys::PathExists(path)) << sys::WideToAnsi(path);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    const std::wstring below = path + L"\\";
    for (const Entry& entry : *entries_) {
      EXPECT_FALSE(EqualsNoCase(entry.path, path) || EqualsNoCase(entry.path.substr(0, below.size()), below))
          << sys::WideToAnsi(path) << " holds " << sys::WideToAnsi(entry.path);
    }
  }
}

}  // namespace
}  // namespace nox
