#include "detect/vendor_path.h"

#include "sys/path_rules.h"

namespace nox {

bool IsVendorPath(std::wstring_view path) {
  return FindNoCase(path, L"\\vardenic\\") != std::wstring_view::npos ||
         FindNoCase(path, L"\\corvane") != std::wstring_view::npos;
}

}  // namespace nox
