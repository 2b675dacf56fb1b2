// A folder's listing read a few entries ahead of the walk. Each file among them that the walk
// will check goes to the read-ahead pool as soon as it is listed (its workers tell the system
// what is queued, sys/read_hint.h), and each folder among them is listed ahead in turn, so that
// the pool is fed in the walk's own order across folders and a file's reading is done or under
// way when the walk reaches it. With one thread there is no pool: the listing tells the system
// itself, and the hints alone let the device read the next files while the walk hashes.
// Entries come out in the listing's own order.
//
// What runs ahead of the walk is bounded as one window, whatever the thread count: the files
// asked for and not yet handed to the walk, and the folders listed ahead, all depths together.
// The pool holds no content beyond its workers' buffers; what the hints bring in is the
// system's cache, bounded by the same window.
//
// What the walk changes (a removal, a rename, an attribute) may touch what was listed or read
// ahead of it. Everything read ahead carries the count of changes asked of the scan's change
// seam when it began; the walk is given it only while that count stands, and a folder listed
// ahead is listed again once anything has changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "clean/read_ahead_pool.h"
#include "removal/drive_changes.h"
#include "sys/dir_list.h"
#include "sys/status.h"

namespace nox {

// The files asked for ahead of the walk hold at most this many bytes together, so that what the
// hints bring into the system's cache is used before anything pushes it out again. Larger than
// any file the check reads.
inline constexpr std::uint64_t kReadAheadBytes = 32u << 20;

// What the listings of one walk share: the pool that reads, the change seam that counts the
// walk's changes, and what is in flight ahead of the walk.
struct ReadAheadScope {
  ReadAheadPool& pool;
  const DriveChanges& changes;
  int folders_ahead = 0;          // listed ahead, each holding its listing open
  int files_ahead = 0;            // asked for (queued, hinted) and not yet handed to the walk
  std::uint64_t bytes_ahead = 0;  // those files' sizes as listed

  // Whether the window has room for one more folder, or for a file of `size` bytes.
  bool HasRoom(std::uint64_t size = 0) const {
    return folders_ahead + files_ahead < kReadAheadWindow && bytes_ahead + size <= kReadAheadBytes;
  }
};

class ReadAheadListing {
 public:
  // For `folder` (a drive path ending in a backslash). With `files_checked` false (a drive's
  // top level, whose files the walk leaves alone) none of its files is read ahead.
  ReadAheadListing(ReadAheadScope& scope, std::wstring folder, bool files_checked);
  // Drops the readings the walk never took, as when it stops part-way.
  ~ReadAheadListing();
  ReadAheadListing(const ReadAheadListing&) = delete;
  ReadAheadListing& operator=(const ReadAheadListing&) = delete;

  Status Open();
  // Whether this listing, made ahead, still stands for `folder` now: the same path, and no
  // change asked since it was opened.
  bool StandsFor(const std::wstring& folder) const;

  // The next entry; the ticket of its reading when one was begun ahead and still holds; for a
  // folder, its listing when one was opened ahead (see StandsFor). False at the end.
  bool Next(sys::FindData* entry, std::optional<ReadAheadPool::Ticket>* ticket,
            std::unique_ptr<ReadAheadListing>* listed_ahead);
  // As the listing's own, once Next returned false.
  Status EndStatus() const { return listing_.EndStatus(); }

 private:
  struct Listed {
    sys::FindData entry;
    bool asked = false;  // its reading was asked for ahead; counted in the scope's files ahead
    std::uint64_t asked_changes = 0;  // the seam's count when it was asked for
    std::optional<ReadAheadPool::Ticket> ticket;  // the pool's reading, when there are workers
    std::unique_ptr<ReadAheadListing> folder;  // a folder's listing, opened ahead
    bool folder_tried = false;  // its opening was tried (and failed, when `folder` is null)
  };

  // Lists entries ahead, queues their files and opens their folders while the pool and the
  // scope have room. True when everything up to this folder's end is queued, so that the
  // listing above may go on past it.
  bool ReadAhead();
  // Begins what `listed` needs ahead of the walk; false when there is no room for it now.
  bool Prepare(Listed& listed);
  bool WantsReading(const sys::FindData& entry) const;
  // Takes back what was asked for `listed`: its reading is dropped, its place in the window freed.
  void Forget(Listed& listed);
  // Frees the place of `listed` in the window, when it holds one.
  void LeaveWindow(Listed& listed);

  ReadAheadScope& scope_;
  const std::wstring folder_;
  const bool files_checked_;
  sys::DirectoryListing listing_;
  std::uint64_t opened_changes_ = 0;  // the seam's count when the listing was opened
  std::deque<Listed> ahead_;
  bool listing_ended_ = false;
  // The entry the walk works on now is a hidden folder (see Prepare).
  bool at_barrier_ = false;
  // This listing holds one of the scope's places for folders opened ahead.
  bool counted_ahead_ = false;
};

}  // namespace nox
