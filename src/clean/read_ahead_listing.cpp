#include "clean/read_ahead_listing.h"

#include <utility>

#include "clean/file_check.h"
#include "fs/verbatim_path.h"
#include "sys/files.h"

namespace nox {
namespace {

// How far the listing runs ahead of the walk, in entries of any kind.
constexpr std::size_t kEntriesAhead = 64;

bool IsHiddenFolder(const sys::FindData& entry) {
  return (entry.attributes & sys::kAttrDirectory) != 0 && (entry.attributes & sys::kAttrHidden) != 0 &&
         (entry.attributes & sys::kAttrReparsePoint) == 0;
}

}  // namespace

ReadAheadListing::~ReadAheadListing() {
  for (const Listed& listed : ahead_) {
    if (listed.ticket) pool_.Drop(*listed.ticket);
  }
}

bool ReadAheadListing::Next(sys::FindData* entry, std::optional<ReadAheadPool::Ticket>* ticket) {
  if (ahead_.empty()) {
    sys::FindData first;
    if (listing_ended_ || !listing_.Next(&first)) {
      listing_ended_ = true;
      return false;
    }
    ahead_.push_back({std::move(first), std::nullopt});
  }
  Listed& front = ahead_.front();
  *entry = std::move(front.entry);
  *ticket = front.ticket;
  if (front.ticket) --tickets_ahead_;
  ahead_.pop_front();
  at_hidden_folder_ = IsHiddenFolder(*entry);
  ReadAhead();
  return true;
}

bool ReadAheadListing::WantsReading(const sys::FindData& entry) const {
  // What the walk will check: files below a drive's top level, no link, in the size window as
  // listed (the check itself goes by the size it opens).
  return files_checked_ && (entry.attributes & (sys::kAttrDirectory | sys::kAttrReparsePoint)) == 0 &&
         entry.size >= kSmallestCheckedFile && entry.size <= kLargestCheckedFile;
}

bool ReadAheadListing::Queue(Listed& listed) {
  if (listed.ticket || !WantsReading(listed.entry)) return true;
  ReadAheadPool::Ticket ticket = 0;
  if (!pool_.Submit(ReachablePath(folder_ + listed.entry.name), &ticket)) return false;
  listed.ticket = ticket;
  ++tickets_ahead_;
  return true;
}

void ReadAheadListing::ReadAhead() {
  if (pool_.workers() == 0) return;
  // Files listed earlier that the pool had no room for yet, in order.
  for (Listed& listed : ahead_) {
    if (!Queue(listed)) return;
  }
  while (!listing_ended_ && ahead_.size() < kEntriesAhead &&
         tickets_ahead_ < static_cast<std::size_t>(pool_.capacity())) {
    // The checks of a hidden folder remove programs named after it beside it, in this very
    // folder: nothing listed after one is read before the walk is past it, so that no read
    // holds a file the walk is about to remove and no removed file is decided on.
    if (ahead_.empty() ? at_hidden_folder_ : IsHiddenFolder(ahead_.back().entry)) return;
    Listed listed;
    if (!listing_.Next(&listed.entry)) {
      listing_ended_ = true;
      return;
    }
    const bool queued = Queue(listed);
    ahead_.push_back(std::move(listed));
    if (!queued) return;
  }
}

}  // namespace nox
