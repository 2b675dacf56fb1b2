// The Windows program is copied into place by itself or by hand, never by a package manager.
#include "sys/package_owner.h"

namespace nox::sys {

bool IsOwnedByPackage(const std::wstring&) { return false; }

}  // namespace nox::sys
