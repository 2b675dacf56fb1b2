// TempFolder over the platform layer itself, so it behaves alike on both platforms.
#include "support/temp_folder.h"

#include <atomic>
#include <random>

#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/system_paths.h"

namespace nox::test {
namespace {

// Verbatim paths reach names such as "con" that a test may have made.
std::wstring Verbatim(const std::wstring& path) {
  return path.starts_with(L"\\\\?\\") ? path : L"\\\\?\\" + path;
}

void RemoveTree(const std::wstring& folder) {
  sys::DirectoryListing listing;
  if (Succeeded(listing.Open(JoinPath(folder, L"*")))) {
    sys::FindData entry;
    while (listing.Next(&entry)) {
      const std::wstring path = JoinPath(folder, entry.name);
      const bool is_link = (entry.attributes & sys::kAttrReparsePoint) != 0;
      if ((entry.attributes & sys::kAttrDirectory) != 0 && !is_link) {
        RemoveTree(path);
        continue;
      }
      if (!is_link) static_cast<void>(sys::SetAttributes(path, sys::kAttrNormal));
      if ((entry.attributes & sys::kAttrDirectory) != 0) {
        static_cast<void>(sys::RemoveEmptyDirectory(path));
      } else {
        static_cast<void>(sys::RemoveFile(path));
      }
    }
  }
  static_cast<void>(sys::SetAttributes(folder, sys::kAttrNormal));
  static_cast<void>(sys::RemoveEmptyDirectory(folder));
}

}  // namespace

TempFolder::TempFolder(std::wstring_view parent_root) {
  std::wstring parent(parent_root);
  if (parent.empty()) static_cast<void>(sys::GetTempFolder(&parent));
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring candidate =
        JoinPath(parent, L"noxtest-" + std::to_wstring(random() % 1000000) + L"-" + std::to_wstring(counter++));
    if (Succeeded(sys::MakeDirectory(candidate))) {
      path_ = candidate;
      return;
    }
  }
}

TempFolder::~TempFolder() {
  if (!path_.empty()) RemoveTree(Verbatim(path_));
}

std::wstring TempFolder::operator/(std::wstring_view name) const { return JoinPath(path_, name); }

bool WriteTestFile(const std::wstring& path, std::string_view content) {
  sys::File file = sys::File::Open(path, sys::FileAccess::kWrite, sys::kShareRead, sys::FileDisposition::kCreateAlways);
  return file.IsOpen() && Succeeded(file.Write(content.data(), content.size()));
}

std::string ReadTestFile(const std::wstring& path, bool* ok) {
  std::string content;
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareRead | sys::kShareWrite, sys::FileDisposition::kOpenExisting);
  bool good = file.IsOpen();
  char buffer[4096];
  std::size_t read = 0;
  while (good && (good = Succeeded(file.Read(buffer, sizeof buffer, &read))) && read > 0) content.append(buffer, read);
  if (ok != nullptr) *ok = good;
  return content;
}

std::set<std::wstring> ListedNames(const std::wstring& pattern) {
  std::set<std::wstring> names;
  sys::DirectoryListing listing;
  if (Failed(listing.Open(pattern))) return names;
  sys::FindData entry;
  while (listing.Next(&entry)) names.insert(entry.name);
  return names;
}

}  // namespace nox::test
