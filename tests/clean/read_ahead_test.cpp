// The file check's read-ahead on real files of the removable test drive: the pool's readings
// equal the check's own, nothing read or listed ahead of a change reaches the walk, the window
// bounds what runs ahead, a walk decides the same in the same order at one, two and four
// threads, and a stop during a busy read-ahead ends the walk with no worker left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clean/disinfection_fixture.h"
#include "clean/read_ahead_listing.h"
#include "clean/read_ahead_pool.h"
#include "clean/usb_drive_cleaner.h"
#include "scan/scan_counters.h"
#include "support/process_environment.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/volumes.h"

namespace nox::test {
namespace {

// Every entry below `folder`, one line each: the path below it, the attributes and, for a file,
// its CRC-32; in the listing's order, which the same steps on the same file system repeat.
void ListTree(const std::wstring& folder, const std::wstring& below, std::vector<std::wstring>* lines) {
  sys::DirectoryListing listing;
  if (Failed(listing.Open(folder + L"\\*"))) return;
  sys::FindData entry;
  while (listing.Next(&entry)) {
    const std::wstring path = folder + L"\\" + entry.name;
    const bool is_folder = (entry.attributes & sys::kAttrDirectory) != 0;
    const std::uint32_t crc = is_folder ? 0 : CrcOfText(ReadTestFile(path));
    lines->push_back(below + entry.name + L" " + std::to_wstring(entry.attributes) + L" " + std::to_wstring(crc));
    if (is_folder) ListTree(path, below + entry.name + L"\\", lines);
  }
}

std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
  for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(ReadAheadThreadsTest, FollowTheCoresUpToFourUnlessAsked) {
  const int cores = ReadAheadThreadsFor(0);
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, kMaxReadAheadThreads);
  ScanHarness scan;
  UsbDriveCleaner cleaner(scan.context, scan.file_check);
  EXPECT_EQ(cleaner.read_ahead_threads(), cores);
  const struct {
    int asked;
    int threads;
  } cases[] = {{1, 1}, {3, 3}, {4, 4}, {9, kMaxReadAheadThreads}, {0, cores}, {-2, cores}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAheadThreadsFor(c.asked), c.threads) << c.asked;
    cleaner.SetReadAheadThreads(c.asked);
    EXPECT_EQ(cleaner.read_ahead_threads(), c.threads) << c.asked;
  }
}

using ReadAheadTest = DisinfectionTest;

TEST_F(ReadAheadTest, PoolReadsWhatTheCheckReadsAndOneThreadStartsNoWorker) {
  scan_.detector.AddCrc(CrcOfText(std::string(4000, 'k')));
  std::vector<std::wstring> paths = {
      MakeFile(L"small.txt", std::string(1024, 's')), MakeFile(L"text.txt", std::string(5000, 'x')),
      MakeFile(L"known.bin", std::string(4000, 'k')), MakeFile(L"program.exe", ProgramImage()),
      root_ / L"missing.txt",
  };
  for (int i = 0; i < 20; ++i) paths.push_back(MakeFile(L"many" + std::to_wstring(i), std::string(2000 + i, 'm')));

  {
    ReadAheadPool alone(scan_.file_check, 1);
    EXPECT_EQ(alone.workers(), 0);
    ReadAheadPool::Ticket ticket = 0;
    EXPECT_FALSE(alone.Submit(paths[1], &ticket));
  }

  ReadAheadPool pool(scan_.file_check, 4);
  ASSERT_EQ(pool.workers(), 4);
  ContentBuffer buffer;
  std::size_t next = 0;
  while (next < paths.size()) {
    // Up to the pool's room at once, then each reading taken, as the walk does.
    std::vector<std::pair<std::wstring, ReadAheadPool::Ticket>> queued;
    ReadAheadPool::Ticket ticket = 0;
    while (next < paths.size() && pool.Submit(paths[next], &ticket)) queued.emplace_back(paths[next++], ticket);
    ASSERT_FALSE(queued.empty());
    for (const auto& [path, queued_ticket] : queued) {
      const ContentReading own = scan_.file_check.ReadContent(path, buffer);
      // None when no worker had begun it: the walk then reads the file itself.
      if (const std::optional<ContentReading> read = pool.Take(queued_ticket)) {
        EXPECT_EQ(read->examined, own.examined) << path;
        EXPECT_EQ(read->prints.md5, own.prints.md5) << path;
        EXPECT_EQ(read->prints.crc32, own.prints.crc32) << path;
        EXPECT_EQ(read->executable, own.executable) << path;
        EXPECT_EQ(read->findings.induc, own.findings.induc) << path;
        EXPECT_EQ(read->findings.folder_icon, own.findings.folder_icon) << path;
      }
    }
  }
}

TEST_F(ReadAheadTest, ADroppedTicketIsRefusedAtOnceWhileAWorkerReadsIt) {
  // Large enough that a worker is often still reading the file when it is dropped and taken.
  const std::wstring path = MakeFile(L"large.bin", std::string(200000, 'l'));
  // Both cores busy, so that the worker and the taker are preempted at every point.
  std::atomic<bool> spinning{true};
  std::thread spinner([&spinning] {
    while (spinning) {
    }
  });
  {
    ReadAheadPool pool(scan_.file_check, 2);
    ASSERT_EQ(pool.workers(), 2);
    for (int round = 0; round < 3000; ++round) {
      ReadAheadPool::Ticket dropped = 0;
      ASSERT_TRUE(pool.Submit(path, &dropped));
      // Sometimes dropped while waiting, sometimes while read, sometimes once read.
      if (round % 3 != 0) std::this_thread::yield();
      pool.Drop(dropped);
      EXPECT_FALSE(pool.Take(dropped).has_value());
      // The pool is still whole: a reading asked for now is handed over.
      if (round % 500 == 0) {
        ReadAheadPool::Ticket kept = 0;
        ASSERT_TRUE(pool.Submit(path, &kept));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (const std::optional<ContentReading> read = pool.Take(kept)) {
          EXPECT_TRUE(read->examined);
        }
      }
    }
  }
  spinning = false;
  spinner.join();
}

// Lists `folder` through the read-ahead as the walk does (a listing made ahead is taken only
// while it stands for its folder), calling `at_file` for each file handed out, once its reading
// is taken. Each name handed out is added to `names`; each reading taken must be of the file as
// it is now.
void WalkListings(ReadAheadScope& scope, const std::wstring& folder, std::unique_ptr<ReadAheadListing> listing,
                  const std::function<void()>& at_file, std::vector<std::wstring>* names) {
  if (!listing || !listing->StandsFor(folder)) {
    listing = std::make_unique<ReadAheadListing>(scope, folder, true);
    ASSERT_EQ(listing->Open(), kOk) << folder;
  }
  sys::FindData entry;
  std::optional<ReadAheadPool::Ticket> ticket;
  std::unique_ptr<ReadAheadListing> ahead;
  while (listing->Next(&entry, &ticket, &ahead)) {
    const std::wstring path = folder + entry.name;
    names->push_back(path);
    if ((entry.attributes & sys::kAttrDirectory) != 0) {
      WalkListings(scope, path + L"\\", std::move(ahead), at_file, names);
      continue;
    }
    if (ticket) {
      if (const std::optional<ContentReading> read = scope.pool.Take(*ticket)) {
        EXPECT_EQ(read->prints.crc32, CrcOfText(ReadTestFile(path))) << path << " was read before it changed";
      }
    }
    at_file();
  }
}

// At one thread the walk lists ahead and hints, at two its workers read ahead as well.
class ReadAheadAtThreadsTest : public ReadAheadTest, public testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Threads, ReadAheadAtThreadsTest, testing::Values(1, 2));

TEST_P(ReadAheadAtThreadsTest, NothingReadOrListedAheadOfAChangeIsHandedToTheWalk) {
  const std::string before(3000, 'a');
  const std::string after(3000, 'b');
  std::vector<std::wstring> files;
  MakeFolder(L"top");
  for (int i = 0; i < 10; ++i) files.push_back(MakeFile(L"top\\file" + std::to_wstring(i), before));
  std::vector<std::wstring> victims;
  for (int f = 0; f < 3; ++f) {
    const std::wstring sub = L"top\\sub" + std::to_wstring(f);
    MakeFolder(sub);
    MakeFile(sub + L"\\keep.txt", before);
    victims.push_back(MakeFile(sub + L"\\victim.txt", before));
  }
  ReadAheadPool pool(scan_.file_check, GetParam());
  ASSERT_EQ(pool.workers(), GetParam() == 1 ? 0 : GetParam());
  ReadAheadScope scope{pool, *scan_.changes};
  bool changed = false;
  const auto change = [&] {
    if (changed) return;
    changed = true;
    // Once the first file is handed out, everything after it is read and listed ahead; the
    // readings are given time to finish, so that a stale one would be of the old content.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const std::wstring& file : files) WriteTestFile(Verbatim(file), after);
    for (const std::wstring& victim : victims) EXPECT_EQ(sys::RemoveFile(Verbatim(victim)), kOk);
    scan_.changes->CountChange();
  };
  std::vector<std::wstring> names;
  WalkListings(scope, root_ / L"top\\", nullptr, change, &names);
  ASSERT_TRUE(changed);
  for (const std::wstring& name : names) EXPECT_EQ(name.find(L"victim"), std::wstring::npos) << name;
  EXPECT_EQ(names.size(), 10u + 3u * 2u);
  // What was asked for again after the change freed the place of what was asked before it.
  EXPECT_EQ(scope.files_ahead, 0);
  EXPECT_EQ(scope.bytes_ahead, 0u);
  EXPECT_EQ(scope.folders_ahead, 0);
}

TEST_P(ReadAheadAtThreadsTest, TheWindowBoundsWhatIsAheadAndEmptiesBehindTheWalk) {
  // More files and folders than the window holds, a few at the top between the folders.
  MakeFolder(L"tree");
  for (int f = 0; f < 12; ++f) {
    const std::wstring folder = L"tree\\folder" + std::to_wstring(f);
    MakeFolders(folder + L"\\inner");
    MakeFile(L"tree\\top" + std::to_wstring(f), std::string(1500 + f, 't'));
    for (int i = 0; i < 30; ++i) {
      MakeFile(folder + L"\\file" + std::to_wstring(i), std::string(1100 + 20 * i, 'f'));
      if (i % 3 == 0) MakeFile(folder + L"\\inner\\doc" + std::to_wstring(i), std::string(2000 + i, 'd'));
    }
  }
  ReadAheadPool pool(scan_.file_check, GetParam());
  ReadAheadScope scope{pool, *scan_.changes};
  int most_ahead = 0;
  const auto check = [&] {
    EXPECT_LE(scope.files_ahead + scope.folders_ahead, kReadAheadWindow);
    EXPECT_LE(scope.bytes_ahead, kReadAheadBytes);
    most_ahead = std::max(most_ahead, scope.files_ahead);
  };
  std::vector<std::wstring> names;
  WalkListings(scope, root_ / L"tree\\", nullptr, check, &names);
  EXPECT_EQ(names.size(), 12u * (1 + 1 + 1 + 30 + 10));
  EXPECT_GT(most_ahead, 30);
  // Every listing has ended: nothing is left counted ahead.
  EXPECT_EQ(scope.files_ahead, 0);
  EXPECT_EQ(scope.bytes_ahead, 0u);
  EXPECT_EQ(scope.folders_ahead, 0);
}

TEST_F(ReadAheadTest, WalkDecidesTheSameInTheSameOrderAtOneTwoAndFourThreads) {
  const std::string known(3000, 'w');
  scan_.detector.AddCrc(CrcOfText(known));
  std::vector<std::wstring> logs;
  std::vector<std::vector<std::wstring>> trees;
  std::vector<ScanCounters> counted;
  constexpr int kThreadCounts[] = {1, 2, 4};
  for (const int threads : kThreadCounts) {
    const std::wstring run = L"run" + std::to_wstring(threads);
    // Hidden folders with a program named after them beside them, which their checks remove,
    // among plain files, known-bad files, companion DLLs and hidden documents, at depth: each
    // removal comes while folders further on are listed and read ahead.
    // One level down: the walk leaves a drive's top-level files to the sweep.
    MakeFolders(run + L"\\top");
    for (int f = 0; f < 8; ++f) {
      const std::wstring folder = run + L"\\top\\folder" + std::to_wstring(f);
      // Made in both orders, so that the program is listed before its folder and after it
      // whatever order the file system lists in.
      if (f % 4 < 2) MakeFile(folder + L".exe", ProgramImage());
      MakeFolder(folder, f % 2 == 0 ? sys::kAttrHidden : 0);
      if (f % 4 >= 2) MakeFile(folder + L".exe", ProgramImage());
      MakeFolder(folder + L"\\inner");
      // Companion DLLs inside, which the folder's own check removes before the walk lists it;
      // large enough that the file check would read them.
      const std::string dll = ProgramImage() + std::string(2000, 'd');
      if (f % 3 == 0) MakeFile(folder + L"\\usp10.dll", dll);
      if (f % 3 == 1) MakeFile(folder + L"\\inner\\WS2HELP.dll", dll);
      for (int i = 0; i < 6; ++i) {
        const std::wstring name = L"\\file" + std::to_wstring(i);
        MakeFile(folder + name + L".txt", i == 0 ? known : std::string(1500 + 100 * i + f, 'p'));
        MakeFile(folder + L"\\inner" + name + L".doc", i == 3 ? known : std::string(1400 + i, 'q'),
                 i % 3 == 0 ? sys::kAttrHidden : 0);
      }
    }
    const std::string log_before = Log();
    const ScanCounters before = scan_.Counters();
    cleaner_.SetReadAheadThreads(threads);
    EXPECT_EQ(cleaner_.WalkFolder(root_ / run + L"\\", sys::DriveType::kRemovable), kOk);
    ScanCounters after = scan_.Counters();
    for (std::size_t i = 0; i < after.size(); ++i) after[i] -= before[i];
    counted.push_back(after);
    const std::string log = Log().substr(log_before.size());
    logs.push_back(Replaced(std::wstring(log.begin(), log.end()), run, L"RUN"));
    trees.emplace_back();
    ListTree(root_ / run, L"", &trees.back());
  }
  EXPECT_NE(logs[0], L"");
  EXPECT_GT(counted[0][kCounterScanned], 50);
  // Every run counted, logged and reported alike, in the same order.
  const std::vector<RemovalRecord> removals = scan_.Removals();
  constexpr std::size_t kRuns = std::size(kThreadCounts);
  ASSERT_EQ(removals.size() % kRuns, 0u);
  const std::size_t per_run = removals.size() / kRuns;
  ASSERT_GT(per_run, 0u);
  for (std::size_t run = 1; run < kRuns; ++run) {
    const int threads = kThreadCounts[run];
    EXPECT_EQ(logs[0], logs[run]) << threads;
    EXPECT_EQ(trees[0], trees[run]) << threads;
    EXPECT_EQ(counted[0], counted[run]) << threads;
    for (std::size_t i = 0; i < per_run; ++i) {
      const RemovalRecord& one = removals[i];
      const RemovalRecord& other = removals[run * per_run + i];
      EXPECT_EQ(Replaced(one.path, L"run1", L"RUN"), Replaced(other.path, L"run" + std::to_wstring(threads), L"RUN"));
      EXPECT_EQ(one.kind, other.kind);
    }
  }
}

TEST_F(ReadAheadTest, StopDuringABusyReadAheadEndsTheWalkWithNoThreadLeft) {
  // Enough large files that the workers are reading when the stop comes.
  for (int f = 0; f < 4; ++f) {
    for (int i = 0; i < 40; ++i) {
      MakeFolders(L"deep" + std::to_wstring(f) + L"\\sub");
      MakeFile(L"deep" + std::to_wstring(f) + L"\\sub\\big" + std::to_wstring(i), std::string(600000 + i, 'b'));
    }
  }
  const int threads_before = ProcessThreadCount();
  ASSERT_GT(threads_before, 0);
  cleaner_.SetReadAheadThreads(4);
  Status walked = kOk;
  std::atomic<bool> ended{false};
  std::thread walker([&] {
    walked = cleaner_.WalkFolder(Root(), sys::DriveType::kFixed);
    ended = true;
  });
  while (scan_.tally.scanned < 8 && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  scan_.stop = true;
  walker.join();
  EXPECT_EQ(walked, kFail);
  EXPECT_LT(scan_.tally.scanned, 160);
  EXPECT_EQ(ProcessThreadCount(), threads_before);
}

}  // namespace
}  // namespace nox::test
