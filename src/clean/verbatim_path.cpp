#include "clean/verbatim_path.h"

#include "sys/path_rules.h"

namespace nox {
namespace {

constexpr std::wstring_view kPrefix = L"\\\\?\\";

}  // namespace

std::wstring VerbatimPath(std::wstring_view path) {
  DrivePath parsed;
  if (path.starts_with(kPrefix) || !ParseDrivePath(path, &parsed)) return std::wstring(path);
  return std::wstring(kPrefix) + FormatDrivePath(parsed);
}

std::wstring ReachablePath(std::wstring_view listed) {
  // Also false for a path already in the \\?\ form.
  const bool plain_drive_path = listed.size() > 2 && listed[1] == L':' && listed[2] == L'\\' && DriveLetterOf(listed) != 0;
  if (!plain_drive_path || PlainPathReaches(listed)) return std::wstring(listed);
  return std::wstring(kPrefix).append(listed);
}

}  // namespace nox
