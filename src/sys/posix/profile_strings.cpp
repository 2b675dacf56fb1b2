// Profile strings on Linux: the start of the file is read through the drive layer and handed
// to the portable INI reader.
#include "sys/profile_strings.h"

#include <cstdint>
#include <vector>

#include "sys/files.h"
#include "sys/ini_text.h"

namespace nox::sys {
namespace {

// An autorun.inf worth reading is a few lines; a larger file is read only this far.
constexpr std::size_t kReadLimit = 64 * 1024;

}  // namespace

Status ReadProfileString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                         std::wstring* value) {
  value->clear();
  File file = File::Open(path, FileAccess::kRead, kShareRead | kShareWrite, FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return kFalse;
  std::vector<std::uint8_t> bytes(kReadLimit);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    std::size_t read = 0;
    if (Failed(file.Read(bytes.data() + filled, bytes.size() - filled, &read)) || read == 0) break;
    filled += read;
  }
  bytes.resize(filled);
  *value = FindIniValue(DecodeIniText(bytes), section, key);
  return value->empty() ? kFalse : kOk;
}

}  // namespace nox::sys
