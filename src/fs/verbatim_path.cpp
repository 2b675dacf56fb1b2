#include "fs/verbatim_path.h"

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
  return PlainPathReaches(listed) ? std::wstring(listed) : ExactVerbatimPath(listed);
}

}  // namespace nox
