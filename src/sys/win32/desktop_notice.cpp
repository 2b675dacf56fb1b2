// The Windows program tells its user through its window; there is no notice to show.
#include "sys/desktop_notice.h"

namespace nox::sys {

Status ShowDesktopNotice(const std::wstring&, const std::wstring&) { return kFalse; }

}  // namespace nox::sys
