// The Induc test over a buffer and over a file.
#include "detect/induc_detection.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "fs/raw_file_reader.h"
#include "sys/files.h"

namespace nox {
namespace {

constexpr std::string_view kStartsProcesses = "CreateProcess";
constexpr std::string_view kRunsCompiler = "\\bin\\dcc32.exe\"";
constexpr std::string_view kReadsRootDirQuoted = "ValueEx(k,'RootDir'";
constexpr std::string_view kReadsRootDirDollar = "ValueEx(k,$RootDir$";

// Reads the searched part of a file too big to hold whole. Such a file was opened ordinarily
// (raw reading only takes small files), so an ordinary open reaches it too.
bool ReadSearchedPart(const std::wstring& path, std::vector<std::uint8_t>* content) {
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead,
                                   sys::kShareRead | sys::kShareWrite, sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return false;
  content->resize(kInducSearchEnd);
  std::size_t filled = 0;
  if (Failed(sys::ReadFull(file, *content, &filled))) return false;
  content->resize(filled);
  return true;
}

}  // namespace

bool IsInducInfected(std::span<const std::uint8_t> content) {
  const std::string_view searched(reinterpret_cast<const char*>(content.data()),
                                  std::min(content.size(), kInducSearchEnd));
  const auto holds = [&](std::string_view pattern) { return searched.find(pattern) != std::string_view::npos; };
  return holds(kStartsProcesses) && holds(kRunsCompiler) && (holds(kReadsRootDirQuoted) || holds(kReadsRootDirDollar));
}

bool IsInducInfectedFile(const std::wstring& path) {
  if (sys::IsDirectoryPath(path)) return false;
  RawFileReader reader;
  if (reader.Open(path) == ReadMode::kUnreadable || reader.size() < kInducSmallestFile) return false;
  std::vector<std::uint8_t> content;
  try {
    if (reader.size() > kInducSearchEnd) {
      if (!ReadSearchedPart(path, &content)) return false;
    } else {
      content.resize(static_cast<std::size_t>(reader.size()));
      if (!reader.ReadAll(content)) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return IsInducInfected(content);
}

}  // namespace nox
