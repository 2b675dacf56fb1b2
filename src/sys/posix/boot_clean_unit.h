// The systemd unit that runs noxwatch-bootclean once at boot: after the local file systems are
// mounted, before the display manager starts a session that could run a listed program.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace nox::sys::posix {

inline constexpr char kBootCleanUnitName[] = "noxwatch-bootclean.service";
// The target whose start pulls the unit in, and the folder of its wants links.
inline constexpr char kBootCleanWantedBy[] = "multi-user.target";

// The unit's text for the program at `executable` run with `environment`; false when a value
// cannot be written into a unit (a line break, a NUL).
bool BootCleanUnitText(const std::string& executable, const std::vector<std::pair<std::string, std::string>>& environment,
                       std::string* text);

}  // namespace nox::sys::posix
