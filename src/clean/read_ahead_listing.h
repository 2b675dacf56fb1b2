// A folder's listing read a few entries ahead of the walk. Each file among them that the walk
// will check goes to the read-ahead pool as soon as it is listed, and each folder among them is
// listed ahead in turn, so that the pool is fed in the walk's own order across folders and a
// file's reading is done or under way when the walk reaches it. Entries come out in the
// listing's own order.
//
// What the walk changes (a removal, a rename, an attribute) may touch what was listed or read
// ahead of it. Everything read ahead carries the count of changes asked of the scan's plan when
// it began; the walk is given it only while that count stands, and a folder listed ahead is
// listed again once anything has changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "clean/read_ahead_pool.h"
#include "removal/action_plan.h"
#include "sys/dir_list.h"
#include "sys/status.h"

namespace nox {

// What the listings of one walk share: the pool that reads, the plan that counts the walk's
// changes, and how many folders are open ahead of the walk.
struct ReadAheadScope {
  ReadAheadPool& pool;
  const ActionPlan& plan;
  int folders_ahead = 0;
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
    std::optional<ReadAheadPool::Ticket> ticket;
    std::uint64_t ticket_changes = 0;  // the plan's count when the reading was asked for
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
  void DropTicket(Listed& listed);

  ReadAheadScope& scope_;
  const std::wstring folder_;
  const bool files_checked_;
  sys::DirectoryListing listing_;
  std::uint64_t opened_changes_ = 0;  // the plan's count when the listing was opened
  std::deque<Listed> ahead_;
  bool listing_ended_ = false;
  // The entry the walk works on now is a hidden folder (see Prepare).
  bool at_barrier_ = false;
  // This listing holds one of the scope's places for folders opened ahead.
  bool counted_ahead_ = false;
};

}  // namespace nox
