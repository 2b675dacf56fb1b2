#include "app/checked_file_count.h"

#include <utility>
#include <vector>

#include "clean/file_check.h"
#include "sys/dir_list.h"
#include "sys/files.h"

namespace nox::app {

CheckedFileCount::~CheckedFileCount() { Abandon(); }

void CheckedFileCount::Start(DriveList drives) {
  Abandon();
  abandon_ = false;
  total_ = -1;
  thread_ = std::thread([this, drives = std::move(drives)] {
    const std::int64_t total = Count(drives, abandon_);
    if (!abandon_) total_ = total;
  });
}

void CheckedFileCount::Abandon() {
  abandon_ = true;
  if (thread_.joinable()) thread_.join();
}

std::int64_t CheckedFileCount::Count(const DriveList& drives, const std::atomic<bool>& abandon) {
  std::int64_t total = 0;
  std::vector<std::wstring> folders;
  for (const DriveEntry& drive : drives) {
    std::wstring root = drive.root;
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    folders.push_back(std::move(root));
  }
  while (!folders.empty() && !abandon) {
    const std::wstring folder = std::move(folders.back());
    folders.pop_back();
    sys::DirectoryListing listing;
    // A folder that cannot be listed holds nothing the walk could check either.
    if (Failed(listing.Open(folder + L"\\*"))) continue;
    sys::FindData entry;
    while (listing.Next(&entry)) {
      if ((entry.attributes & sys::kAttrReparsePoint) != 0) continue;
      if ((entry.attributes & sys::kAttrDirectory) != 0) {
        folders.push_back(folder + L"\\" + entry.name);
      } else if (entry.size >= kSmallestCheckedFile && entry.size <= kLargestCheckedFile) {
        ++total;
      }
    }
  }
  return total;
}

}  // namespace nox::app
