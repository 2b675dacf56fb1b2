// Where the program's window module is looked for: one rule for the program, which loads it,
// and for the install copy, which takes it along.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nox::sys::posix {

// The window module's file name.
inline constexpr char kWindowModuleName[] = "noxwatch-window.so";

// The host paths the module may have, in the order they are looked at, for a program file in
// `program_folder` (a host path): beside it, then in the library folder of the installed layout
// (bin/../lib/noxwatch). Never the current folder, a search path or a folder a variable names,
// which would let whoever sets those run code as the user.
std::vector<std::string> WindowModulePlaces(std::string_view program_folder);

}  // namespace nox::sys::posix
