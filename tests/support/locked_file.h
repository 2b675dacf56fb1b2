// A file that cannot be deleted for now, as one held open by a running program. Under Wine the
// file is really held open without delete sharing; Linux has no mandatory locks, so there the
// platform's delete is made to fail through the fault seam as Windows would.
#pragma once

#include <optional>
#include <string>

#include "support/test_environment.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/status.h"

namespace nox::test {

class ScopedLockedFile {
 public:
  explicit ScopedLockedFile(const std::wstring& path) {
    if (RunningUnderWine()) {
      holder_ = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareRead, sys::FileDisposition::kOpenExisting);
    } else {
      fault_.emplace(sys::FaultOp::kDeleteFile, 1, true, win32_error::kSharingViolation);
    }
  }
  ScopedLockedFile(const ScopedLockedFile&) = delete;
  ScopedLockedFile& operator=(const ScopedLockedFile&) = delete;

  // False when the file could not be held open.
  bool locked() const { return fault_.has_value() || holder_.IsOpen(); }
  // Lets the file go before the test looks at what was done to it.
  void Release() {
    holder_.Close();
    fault_.reset();
  }

 private:
  std::optional<sys::ScopedFault> fault_;
  sys::File holder_;
};

}  // namespace nox::test
