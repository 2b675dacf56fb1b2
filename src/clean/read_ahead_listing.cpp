#include "clean/read_ahead_listing.h"

#include <utility>

#include "clean/companion_checks.h"
#include "clean/file_check.h"
#include "clean/shortcut_lures.h"
#include "fs/verbatim_path.h"
#include "sys/files.h"
#include "sys/read_hint.h"

namespace nox {
namespace {

// How far a listing runs ahead of the walk, in entries of any kind.
constexpr std::size_t kEntriesAhead = 64;
// Of the window, folders listed ahead of the walk at once, all depths together: each holds its
// listing open.
constexpr int kFoldersAhead = 8;

bool IsFolder(const sys::FindData& entry) {
  return (entry.attributes & sys::kAttrDirectory) != 0 && (entry.attributes & sys::kAttrReparsePoint) == 0;
}

bool IsHiddenFolder(const sys::FindData& entry) {
  return IsFolder(entry) && (entry.attributes & sys::kAttrHidden) != 0;
}

}  // namespace

ReadAheadListing::ReadAheadListing(ReadAheadScope& scope, std::wstring folder, bool files_checked)
    : scope_(scope), folder_(std::move(folder)), files_checked_(files_checked) {}

ReadAheadListing::~ReadAheadListing() {
  for (Listed& listed : ahead_) Forget(listed);
  if (counted_ahead_) --scope_.folders_ahead;
}

Status ReadAheadListing::Open() {
  opened_changes_ = scope_.changes.ChangesAsked();
  return listing_.Open(ReachablePath(folder_ + L"*.*"));
}

bool ReadAheadListing::StandsFor(const std::wstring& folder) const {
  return folder == folder_ && opened_changes_ == scope_.changes.ChangesAsked();
}

bool ReadAheadListing::Next(sys::FindData* entry, std::optional<ReadAheadPool::Ticket>* ticket,
                            std::unique_ptr<ReadAheadListing>* listed_ahead) {
  if (ahead_.empty()) {
    Listed first;
    if (listing_ended_ || !listing_.Next(&first.entry)) {
      listing_ended_ = true;
      return false;
    }
    ahead_.push_back(std::move(first));
  }
  Listed& front = ahead_.front();
  // A reading begun before the walk's latest change may be of a file that change removed or
  // replaced: the walk reads such a file again.
  if (front.asked && front.asked_changes != scope_.changes.ChangesAsked()) Forget(front);
  // Handed to the walk, which takes its reading or reads it itself: it leaves the window.
  LeaveWindow(front);
  *entry = std::move(front.entry);
  *ticket = front.ticket;
  *listed_ahead = std::move(front.folder);
  ahead_.pop_front();
  if (*listed_ahead) {
    // The walk goes into it now: the listing is the walk's own from here on.
    (*listed_ahead)->counted_ahead_ = false;
    --scope_.folders_ahead;
  }
  at_barrier_ = IsHiddenFolder(*entry);
  // What lies below a folder comes first: this listing goes on ahead once the walk is back.
  if (!IsFolder(*entry)) static_cast<void>(ReadAhead());
  return true;
}

bool ReadAheadListing::WantsReading(const sys::FindData& entry) const {
  // What the walk will check: files below a drive's top level, no link, in the size window as
  // listed (the check itself goes by the size it opens). The companion DLLs inside a folder are
  // removed before the walk reaches them, and shortcuts may be removed as lures: a file removed
  // while it is being read keeps its name until the reading closes it.
  return files_checked_ && (entry.attributes & (sys::kAttrDirectory | sys::kAttrReparsePoint)) == 0 &&
         entry.size >= kSmallestCheckedFile && entry.size <= kLargestCheckedFile &&
         !IsFolderCompanionDll(entry.name) && !NamesShortcut(entry.name);
}

void ReadAheadListing::Forget(Listed& listed) {
  if (listed.ticket) scope_.pool.Drop(*listed.ticket);
  listed.ticket.reset();
  LeaveWindow(listed);
}

void ReadAheadListing::LeaveWindow(Listed& listed) {
  if (!listed.asked) return;
  listed.asked = false;
  --scope_.files_ahead;
  scope_.bytes_ahead -= listed.entry.size;
}

bool ReadAheadListing::Prepare(Listed& listed) {
  const std::uint64_t changes = scope_.changes.ChangesAsked();
  if (WantsReading(listed.entry)) {
    if (listed.asked && listed.asked_changes == changes) return true;
    Forget(listed);
    if (!scope_.HasRoom(listed.entry.size)) return false;
    const std::wstring path = ReachablePath(folder_ + listed.entry.name);
    if (scope_.pool.workers() > 0) {
      // The workers hint what is queued behind the files they read.
      ReadAheadPool::Ticket ticket = 0;
      if (!scope_.pool.Submit(path, &ticket)) return false;
      listed.ticket = ticket;
    } else {
      // With no worker the walk reads each file itself when it gets there: the hint lets the
      // device read it meanwhile. One the system does not take changes nothing.
      static_cast<void>(sys::HintRead(path));
    }
    listed.asked = true;
    listed.asked_changes = changes;
    ++scope_.files_ahead;
    scope_.bytes_ahead += listed.entry.size;
    return true;
  }
  // A hidden folder's checks rename it and remove programs named after it beside it, in this
  // very folder: its files, and everything listed after it, are left for the walk to read when
  // it is past it, so that no read holds a file the walk is about to remove or rename.
  if (!IsFolder(listed.entry) || IsHiddenFolder(listed.entry)) return true;
  const std::wstring folder = folder_ + listed.entry.name + L'\\';
  if (listed.folder && !listed.folder->StandsFor(folder)) {
    listed.folder.reset();
    listed.folder_tried = false;
  }
  if (!listed.folder) {
    // One that cannot be listed ahead is listed by the walk when it gets there.
    if (listed.folder_tried) return true;
    if (scope_.folders_ahead >= kFoldersAhead || !scope_.HasRoom()) return false;
    auto opened = std::make_unique<ReadAheadListing>(scope_, folder, true);
    listed.folder_tried = true;
    if (Failed(opened->Open())) return true;
    opened->counted_ahead_ = true;
    ++scope_.folders_ahead;
    listed.folder = std::move(opened);
  }
  return listed.folder->ReadAhead();
}

bool ReadAheadListing::ReadAhead() {
  if (at_barrier_) return false;
  // What was listed earlier and found no room then, in order.
  for (Listed& listed : ahead_) {
    if (!Prepare(listed)) return false;
    if (IsHiddenFolder(listed.entry)) return false;
  }
  while (!listing_ended_ && ahead_.size() < kEntriesAhead) {
    Listed listed;
    if (!listing_.Next(&listed.entry)) {
      listing_ended_ = true;
      break;
    }
    ahead_.push_back(std::move(listed));
    if (!Prepare(ahead_.back())) return false;
    if (IsHiddenFolder(ahead_.back().entry)) return false;
  }
  return listing_ended_;
}

}  // namespace nox
