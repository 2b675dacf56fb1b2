#include "clean/verbatim_path.h"

#include "sys/path_rules.h"

namespace nox {

std::wstring VerbatimPath(std::wstring_view path) {
  static constexpr std::wstring_view kPrefix = L"\\\\?\\";
  DrivePath parsed;
  if (path.starts_with(kPrefix) || !ParseDrivePath(path, &parsed)) return std::wstring(path);
  return std::wstring(kPrefix) + FormatDrivePath(parsed);
}

}  // namespace nox
