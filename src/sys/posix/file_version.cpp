// File versions on Linux: the file's own bytes through the portable version-resource parser.
#include "sys/file_version.h"

#include <vector>

#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/pe_version_resource.h"
#include "sys/posix/errno_map.h"

namespace nox::sys {
namespace {

// Drivers and programs are far smaller; of a larger file only this much is read.
constexpr std::size_t kMaxReadSize = 64u << 20;

}  // namespace

Status GetFileVersion(const std::wstring& path, std::uint64_t* version) {
  File file = File::Open(path, FileAccess::kRead, kShareRead | kShareWrite, FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return StatusFromWin32(LastError());
  std::vector<std::uint8_t> image;
  std::uint8_t chunk[64 * 1024];
  while (image.size() < kMaxReadSize) {
    std::size_t read = 0;
    const Status status = file.Read(chunk, sizeof chunk, &read);
    if (Failed(status)) return status;
    if (read == 0) break;
    image.insert(image.end(), chunk, chunk + read);
  }
  const auto found = ParsePeFileVersion(image);
  if (!found) return posix::FailWith(win32_error::kResourceTypeNotFound);
  *version = *found;
  return kOk;
}

}  // namespace nox::sys
