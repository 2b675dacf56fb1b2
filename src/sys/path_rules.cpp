// Windows path rules as plain functions over wide strings: no OS call, so both platforms
// and the Linux tests share one behaviour.
#include "sys/path_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace nox {
namespace {

constexpr std::wstring_view kVerbatimPrefix = L"\\\\?\\";

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Lower and upper case sit in adjacent pairs in these ranges; `upper_is_even` says which
// member of each pair is the capital.
wchar_t FoldPair(wchar_t c, bool upper_is_even) {
  const bool even = (c % 2) == 0;
  if (upper_is_even) return even ? c : static_cast<wchar_t>(c - 1);
  return even ? static_cast<wchar_t>(c - 1) : c;
}

wchar_t FoldLatin(wchar_t c) {
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x137 && c != 0x131) return FoldPair(c, true);
  if (c >= 0x139 && c <= 0x148) return FoldPair(c, false);
  if (c >= 0x14A && c <= 0x177) return FoldPair(c, true);
  if (c >= 0x179 && c <= 0x17E) return FoldPair(c, false);
  return c;
}

wchar_t FoldGreek(wchar_t c) {
  if (c == 0x3C2) return 0x3A3;  // final sigma compares as sigma
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return static_cast<wchar_t>(c - 0x20);
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return static_cast<wchar_t>(c - 0x25);
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return static_cast<wchar_t>(c - 0x3F);
  return c;
}

wchar_t FoldCyrillic(wchar_t c) {
  if (c >= 0x430 && c <= 0x44F) return static_cast<wchar_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 0x50);
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) return FoldPair(c, true);
  if (c >= 0x4C1 && c <= 0x4CE) return FoldPair(c, false);
  if (c == 0x4CF) return 0x4C0;
  return c;
}

// Characters that no Windows file name may hold.
bool IsForbiddenNameChar(wchar_t c) {
  return c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' || c == L'*';
}

std::wstring_view TrimTrailingDotsAndSpaces(std::wstring_view s) {
  while (!s.empty() && (s.back() == L'.' || s.back() == L' ')) s.remove_suffix(1);
  return s;
}

}  // namespace

wchar_t FoldCase(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c;
  if (c < 0x180) return FoldLatin(c);
  if (c >= 0x370 && c < 0x400) return FoldGreek(c);
  if (c >= 0x400 && c < 0x530) return FoldCyrillic(c);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<wchar_t>(c - 0x20);
  return c;
}

int CompareNoCase(std::wstring_view a, std::wstring_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<std::uint32_t>(FoldCase(a[i]));
    const auto cb = static_cast<std::uint32_t>(FoldCase(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::size_t FindNoCase(std::wstring_view haystack, std::wstring_view needle) {
  if (needle.size() > haystack.size()) return std::wstring_view::npos;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (EqualsNoCase(haystack.substr(i, needle.size()), needle)) return i;
  }
  return std::wstring_view::npos;
}

std::wstring ToUpperCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = FoldCase(c);
  return out;
}

bool IsDriveRoot(std::wstring_view path) {
  return path.size() == 3 && IsAsciiLetter(path[0]) && path[1] == L':' && IsPathSeparator(path[2]);
}

wchar_t DriveLetterOf(std::wstring_view path) {
  if (path.starts_with(kVerbatimPrefix)) path.remove_prefix(kVerbatimPrefix.size());
  if (path.size() < 2 || !IsAsciiLetter(path[0]) || path[1] != L':') return 0;
  return FoldCase(path[0]);
}

bool ParseDrivePath(std::wstring_view path, DrivePath* out) {
  const bool verbatim = path.starts_with(kVerbatimPrefix);
  if (verbatim) path.remove_prefix(kVerbatimPrefix.size());
  if (path.size() < 3 || !IsAsciiLetter(path[0]) || path[1] != L':' || !IsPathSeparator(path[2])) return false;
  if (verbatim && path[2] != L'\\') return false;

  DrivePath result;
  result.drive = FoldCase(path[0]);
  std::wstring_view rest = path.substr(3);
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !(verbatim ? rest[end] == L'\\' : IsPathSeparator(rest[end]))) ++end;
    std::wstring_view part = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (part.empty()) continue;
    if (part == L"." || part == L"..") {
      // Verbatim paths reach the file system as they stand, and it has no such names.
      if (verbatim) return false;
      if (part == L".." && !result.components.empty()) result.components.pop_back();
      continue;
    }
    if (!verbatim) part = TrimTrailingDotsAndSpaces(part);
    if (part.empty()) continue;
    if (HoldsForbiddenNameChar(part)) return false;
    result.components.emplace_back(part);
  }
  *out = std::move(result);
  return true;
}

std::wstring FormatDrivePath(const DrivePath& path) {
  std::wstring out{path.drive, L':', L'\\'};
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    if (i > 0) out += L'\\';
    out += path.components[i];
  }
  return out;
}

bool HoldsForbiddenNameChar(std::wstring_view name) { return std::any_of(name.begin(), name.end(), IsForbiddenNameChar); }

bool IsReservedDeviceName(std::wstring_view component) {
  std::wstring_view base = component.substr(0, std::min(component.find(L'.'), component.size()));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  static constexpr std::array<std::wstring_view, 4> kPlain = {L"CON", L"PRN", L"AUX", L"NUL"};
  for (std::wstring_view name : kPlain) {
    if (EqualsNoCase(base, name)) return true;
  }
  if (base.size() == 4 && base[3] >= L'1' && base[3] <= L'9') {
    const std::wstring_view stem = base.substr(0, 3);
    return EqualsNoCase(stem, L"COM") || EqualsNoCase(stem, L"LPT");
  }
  return false;
}

bool PlainPathReaches(std::wstring_view path) {
  if (path.size() >= kMaxPath) return false;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find_first_of(L"\\/"), path.size());
    const std::wstring_view component = path.substr(0, end);
    if (!component.empty() && (component.back() == L'.' || component.back() == L' ')) return false;
    if (IsReservedDeviceName(component)) return false;
    path.remove_prefix(end < path.size() ? end + 1 : end);
  }
  return true;
}

std::wstring ExactVerbatimPath(std::wstring_view path) {
  const bool plain_drive_path = path.size() > 2 && path[1] == L':' && path[2] == L'\\' && IsAsciiLetter(path[0]);
  return plain_drive_path ? std::wstring(kVerbatimPrefix).append(path) : std::wstring(path);
}

std::wstring_view PlainFormOf(std::wstring_view path) {
  return path.starts_with(kVerbatimPrefix) ? path.substr(kVerbatimPrefix.size()) : path;
}

std::wstring_view FileNamePart(std::wstring_view path) {
  const std::size_t sep = path.find_last_of(L"\\/");
  return sep == std::wstring_view::npos ? path : path.substr(sep + 1);
}

std::wstring_view ParentPart(std::wstring_view path) {
  const std::size_t sep = path.find_last_of(L"\\/");
  return sep == std::wstring_view::npos ? std::wstring_view{} : path.substr(0, sep);
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.remove_suffix(1);
  while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
  std::wstring out(folder);
  out += L'\\';
  out += name;
  return out;
}

bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern) {
  if (pattern == L"*.*") return true;
  // Greedy match that remembers the last '*' and retries from one character further.
  std::size_t n = 0, p = 0;
  std::size_t star = std::wstring_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

}  // namespace nox
