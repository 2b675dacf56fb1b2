// The read hint on Linux: POSIX_FADV_WILLNEED starts the page cache's reading of the file and
// returns, and the pages stay in the cache once the descriptor is closed.
#include "sys/read_hint.h"

#include <fcntl.h>

#include "sys/posix/open_beneath.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys {

Status HintRead(const std::wstring& path) {
  // A name the quick open does not take as spelt (another case, a link inside the drive) is
  // read without a hint: the reader's own resolution finds it.
  const posix::UniqueFd file(posix::OpenExistingBeneathDrive(path, nullptr));
  if (!file.valid()) return kFail;
  // The whole file: the kernel reads as much of it as its read-ahead window allows.
  return posix_fadvise(file.get(), 0, 0, POSIX_FADV_WILLNEED) == 0 ? kOk : kFail;
}

}  // namespace nox::sys
