// A fresh folder for one test, as a drive path, removed with everything in it afterwards.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace nox::test {

class TempFolder {
 public:
  // Under `parent_root` (a drive root such as "E:\") or, when empty, the system's temporary folder.
  explicit TempFolder(std::wstring_view parent_root = {});
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring operator/(std::wstring_view name) const;

 private:
  std::wstring path_;
};

// Writes `content` to a file, replacing it; false on failure.
bool WriteTestFile(const std::wstring& path, std::string_view content);
// The whole content of a file, or nullopt-like empty with *ok false.
std::string ReadTestFile(const std::wstring& path, bool* ok = nullptr);
// The names a listing of `pattern` ("E:\dir\*") gives; none when it cannot be listed.
std::set<std::wstring> ListedNames(const std::wstring& pattern);

}  // namespace nox::test
