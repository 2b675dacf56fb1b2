// The walk's read-ahead with one thread, against Linux's page cache: with no worker to read
// ahead, the files listed ahead of the walk are hinted to the system, which reads them while the
// walk is busy with the files before them. What the read-ahead never touches (shortcuts,
// companion DLLs, files outside the size window, anything past a hidden folder) is not hinted,
// and the hints stay within the window's bytes, freeing their place as the walk takes each file.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clean/disinfection_fixture.h"
#include "clean/read_ahead_listing.h"
#include "clean/read_ahead_pool.h"
#include "support/posix/host_path_of.h"
#include "support/posix/page_cache.h"
#include "sys/dir_list.h"

namespace nox::test {
namespace {

class ReadAheadHintsTest : public DisinfectionTest {
 protected:
  // A file below the test folder, written and then pushed out of the page cache.
  void MakeEvictedFile(const std::wstring& relative, const std::string& content) {
    ASSERT_TRUE(EvictFromPageCache(HostPathOf(MakeFile(relative, content))));
  }
  // The entries of `relative` in the order its listing gives them, which the walk follows.
  std::vector<sys::FindData> ListingOrder(const std::wstring& relative) const {
    std::vector<sys::FindData> entries;
    sys::DirectoryListing listing;
    EXPECT_EQ(listing.Open(root_ / relative + L"\\*.*"), kOk);
    sys::FindData entry;
    while (listing.Next(&entry)) entries.push_back(entry);
    return entries;
  }
  // Opens a read-ahead listing of `relative` and hands its first entry to the walk, as a walk at
  // one thread begins the folder; the listing stays open for the rest of the test.
  sys::FindData FirstOfWalk(const std::wstring& relative) {
    listing_ = std::make_unique<ReadAheadListing>(scope_, root_ / relative + L"\\", true);
    EXPECT_EQ(listing_->Open(), kOk);
    return NextOfWalk();
  }
  // Hands the listing's next entry to the walk.
  sys::FindData NextOfWalk() {
    sys::FindData entry;
    std::optional<ReadAheadPool::Ticket> ticket;
    std::unique_ptr<ReadAheadListing> ahead;
    EXPECT_TRUE(listing_->Next(&entry, &ticket, &ahead));
    EXPECT_FALSE(ticket.has_value());
    return entry;
  }
  bool Cached(const std::wstring& relative) const { return PagesInCache(HostPathOf(root_ / relative)) > 0; }
  // Whether the files below the test folder all come into the cache; those that do not are named.
  bool ComeIn(const std::vector<std::wstring>& relatives) const {
    std::vector<std::string> paths;
    for (const std::wstring& relative : relatives) paths.push_back(HostPathOf(root_ / relative));
    std::vector<std::string> missing;
    const bool came = ComeIntoPageCache(paths, &missing);
    for (const std::string& path : missing) ADD_FAILURE() << path << " was not read ahead";
    return came;
  }

  // No worker: the walking thread reads every file itself.
  ReadAheadPool pool_{scan_.file_check, 1};
  ReadAheadScope scope_{pool_, *scan_.changes};
  std::unique_ptr<ReadAheadListing> listing_;
};

TEST_F(ReadAheadHintsTest, FilesListedAheadAreHintedButNoShortcutCompanionOrSmallFile) {
  MakeFolder(L"top");
  const std::string content(8192, 'c');
  for (int i = 0; i < 12; ++i) MakeEvictedFile(L"top\\file" + std::to_wstring(i) + L".bin", content);
  // Never read ahead: what the walk may remove before it gets there, and what it does not check.
  MakeEvictedFile(L"top\\lure.lnk", content);
  MakeEvictedFile(L"top\\usp10.dll", content);
  MakeEvictedFile(L"top\\tiny.txt", std::string(600, 't'));
  if (Cached(L"top\\file0.bin")) GTEST_SKIP() << "this file system keeps its files in memory";

  const sys::FindData first = FirstOfWalk(L"top");
  std::vector<std::wstring> hinted;
  for (int i = 0; i < 12; ++i) {
    const std::wstring name = L"file" + std::to_wstring(i) + L".bin";
    // The walk is at the first: it reads that one itself.
    if (name != first.name) hinted.push_back(L"top\\" + name);
  }
  EXPECT_TRUE(ComeIn(hinted));
  // They came in after the hints were given, among which these would have been.
  for (const wchar_t* name : {L"top\\lure.lnk", L"top\\usp10.dll", L"top\\tiny.txt"}) {
    EXPECT_FALSE(Cached(name)) << name;
  }
}

TEST_F(ReadAheadHintsTest, NothingPastAHiddenFolderIsHinted) {
  MakeFolder(L"top");
  const std::string content(8192, 'c');
  for (int i = 0; i < 12; ++i) MakeEvictedFile(L"top\\file" + std::to_wstring(i), content);
  MakeFolder(L"top\\Album", sys::kAttrHidden);
  MakeEvictedFile(L"top\\Album\\photo.jpg", content);
  if (Cached(L"top\\file0")) GTEST_SKIP() << "this file system keeps its files in memory";
  const std::vector<sys::FindData> order = ListingOrder(L"top");

  ASSERT_EQ(FirstOfWalk(L"top").name, order.front().name);
  // Behind the first entry, which the walk reads itself, the files up to the hidden folder in
  // the listing's order are hinted, and none after it.
  bool past_hidden_folder = (order.front().attributes & sys::kAttrHidden) != 0;
  std::vector<std::wstring> hinted;
  std::vector<std::wstring> left = {L"top\\Album\\photo.jpg"};
  for (std::size_t i = 1; i < order.size(); ++i) {
    if ((order[i].attributes & sys::kAttrHidden) != 0) {
      past_hidden_folder = true;
      continue;
    }
    (past_hidden_folder ? left : hinted).push_back(L"top\\" + order[i].name);
  }
  EXPECT_TRUE(ComeIn(hinted));
  for (const std::wstring& file : left) EXPECT_FALSE(Cached(file)) << file;
}

TEST_F(ReadAheadHintsTest, HintsStayWithinTheWindowsBytesAndMoveOnWithTheWalk) {
  constexpr std::size_t kSize = 1 << 20;
  constexpr std::size_t kFitting = kReadAheadBytes / kSize;
  MakeFolder(L"big");
  const std::string content(kSize, 'b');
  for (std::size_t i = 0; i < kFitting + 6; ++i) MakeEvictedFile(L"big\\part" + std::to_wstring(i), content);
  if (Cached(L"big\\part0")) GTEST_SKIP() << "this file system keeps its files in memory";
  const std::vector<sys::FindData> order = ListingOrder(L"big");
  const auto path = [&order](std::size_t index) { return L"big\\" + order[index].name; };

  ASSERT_EQ(FirstOfWalk(L"big").name, order.front().name);
  // The walk holds the first; the window the ones behind it that fit.
  std::vector<std::wstring> fitting;
  for (std::size_t i = 1; i <= kFitting; ++i) fitting.push_back(path(i));
  EXPECT_TRUE(ComeIn(fitting));
  for (std::size_t i = kFitting + 1; i < order.size(); ++i) EXPECT_FALSE(Cached(path(i))) << i;
  EXPECT_EQ(scope_.files_ahead, static_cast<int>(kFitting));
  EXPECT_EQ(scope_.bytes_ahead, kFitting * kSize);

  // The walk takes the next file: its place goes to the first that did not fit.
  EXPECT_EQ(NextOfWalk().name, order[1].name);
  EXPECT_TRUE(ComeIn({path(kFitting + 1)}));
  for (std::size_t i = kFitting + 2; i < order.size(); ++i) EXPECT_FALSE(Cached(path(i))) << i;
}

}  // namespace
}  // namespace nox::test
