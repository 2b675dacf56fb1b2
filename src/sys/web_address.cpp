// Which texts count as web addresses, shared by both platforms' browser openers.
#include "sys/path_rules.h"
#include "sys/program_start.h"

namespace nox::sys {

bool IsWebAddress(std::wstring_view address) {
  for (std::wstring_view scheme : {std::wstring_view(L"http://"), std::wstring_view(L"https://")}) {
    if (address.size() > scheme.size() && EqualsNoCase(address.substr(0, scheme.size()), scheme)) return true;
  }
  return false;
}

}  // namespace nox::sys
