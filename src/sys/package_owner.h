// Whether the system's package manager owns the program's file: such a file is replaced by a
// package update, never by the program itself.
#pragma once

#include <string>

namespace nox::sys {

// True when `program` (a drive path) is a file of an installed package of the program: on
// Linux, its real path is listed among the files of dpkg's package "noxwatch" (in the
// database DPKG_ADMINDIR names, as for dpkg itself, else /var/lib/dpkg). False on Windows,
// where the program ships as a file of its own that no installer owns.
bool IsOwnedByPackage(const std::wstring& program);

}  // namespace nox::sys
