// What the scan learnt of the Delphi Induc virus, for the window's notice after the request.
#pragma once

namespace nox {

// What the Delphi repair found in the last installation it tested: kClean also when the unit
// in use is infected but no backup exists and it could not be compiled again; kNothingFound
// (the start value) also when it is infected and not repaired although a backup exists. The
// file check sets kInducRemoved when it finds an infected program.
enum class DelphiRepairStatus : int { kNothingFound = 0, kClean = 1, kInducRemoved = 2 };

}  // namespace nox
