// A folder's listing read a few entries ahead of the walk. Each file among them that the walk
// will check goes to the read-ahead pool as soon as it is listed, so that its reading is done
// or under way when the walk reaches it. Entries come out in the listing's own order.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "clean/read_ahead_pool.h"
#include "sys/dir_list.h"
#include "sys/status.h"

namespace nox {

class ReadAheadListing {
 public:
  // `listing` is open on `folder` (a drive path ending in a backslash). With `files_checked`
  // false (a drive's top level, whose files the walk leaves alone) nothing is read ahead.
  ReadAheadListing(sys::DirectoryListing& listing, ReadAheadPool& pool, const std::wstring& folder, bool files_checked)
      : listing_(listing), pool_(pool), folder_(folder), files_checked_(files_checked) {}
  // Drops the readings the walk never took, as when it stops part-way.
  ~ReadAheadListing();
  ReadAheadListing(const ReadAheadListing&) = delete;
  ReadAheadListing& operator=(const ReadAheadListing&) = delete;

  // The next entry, and the ticket of its reading when one was begun ahead. False at the end.
  bool Next(sys::FindData* entry, std::optional<ReadAheadPool::Ticket>* ticket);
  // As the listing's own, once Next returned false.
  Status EndStatus() const { return listing_.EndStatus(); }

 private:
  struct Listed {
    sys::FindData entry;
    std::optional<ReadAheadPool::Ticket> ticket;
  };

  // Reads entries ahead and queues their files while the pool takes them.
  void ReadAhead();
  bool WantsReading(const sys::FindData& entry) const;
  // Begins the reading of a file the walk will check; false when the pool has no room now.
  bool Queue(Listed& listed);

  sys::DirectoryListing& listing_;
  ReadAheadPool& pool_;
  const std::wstring& folder_;
  const bool files_checked_;
  std::deque<Listed> ahead_;
  std::size_t tickets_ahead_ = 0;
  bool listing_ended_ = false;
  // The entry the walk works on now is a hidden folder (see ReadAhead).
  bool at_hidden_folder_ = false;
};

}  // namespace nox
