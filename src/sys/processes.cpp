// The image comparison that both halves of the process layer share.
#include "sys/processes.h"

#include "sys/path_rules.h"

namespace nox::sys {

bool ImageMatches(std::wstring_view image_path, std::wstring_view expected) {
  if (image_path.empty() || expected.empty()) return false;
  const bool has_folder = expected.find_first_of(L"\\/") != std::wstring_view::npos;
  return EqualsNoCase(has_folder ? image_path : FileNamePart(image_path), expected);
}

}  // namespace nox::sys
