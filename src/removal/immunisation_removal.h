// Undoing an immunisation: the folder ImmunisePath made is removed, but only a folder that
// carries the program's marker and holds nothing besides the "con" and marker folders. A
// folder or file of that name made by anyone else is left as it is.
#pragma once

#include <string>

namespace nox {

enum class ImmunisationRemoval {
  kRemoved,      // the program's immunisation folder was there and is gone
  kAbsent,       // nothing of that name is there
  kNotOurs,      // something of that name is there without the program's marker: left alone
  kHoldsOthers,  // the program's folder, but it holds other entries: left alone
  kFailed,       // ours, but it could not be removed (left as it was found where possible)
};

// Removes the immunisation folder at drive path `path` ("E:\autorun.inf").
ImmunisationRemoval RemoveImmunisation(const std::wstring& path);

}  // namespace nox
