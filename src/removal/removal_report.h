// The files removed during a request, as the program's report lists them: filled by the removal
// on whatever thread removes, read by the window after the request.
#pragma once

#include <mutex>
#include <vector>

#include "removal/removal_record.h"

namespace nox {

class RemovalReport {
 public:
  void Add(RemovalRecord record) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  }
  std::vector<RemovalRecord> Records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RemovalRecord> records_;
};

}  // namespace nox
