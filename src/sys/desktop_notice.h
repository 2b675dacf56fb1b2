// A notice on the user's desktop: on Linux, the notification service of the session bus. A
// program without a desktop (a system service, a console session) has no session bus, and
// then shows nothing.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

// Shows `summary` and `body` (plain text) as a desktop notification. kOk when the notification
// service took it; kFalse when there is no session bus to send it on, and always on Windows,
// whose program tells its user through its window; kFail when the bus or its notification
// service refused it or gave no answer in time.
Status ShowDesktopNotice(const std::wstring& summary, const std::wstring& body);

}  // namespace nox::sys
