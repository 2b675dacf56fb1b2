// The worm family that names its files, folders, Run values and Startup shortcuts after the
// machine: MD5 texts chained from the disk identity number give the names, so the repair can
// compute them again. The repair itself is SystemRepair::RepairMachineNamedWorm.
#pragma once

#include <string>

#include "sys/registry.h"

namespace nox {

struct MachineWormNames {
  // D1 is the MD5 text of the identity number, each later one the MD5 text of the one before.
  std::wstring d1, d2, d3, d4;
  std::wstring n1;  // D1[2..7]: its process, a Startup shortcut, a Run value
  std::wstring n2;  // D1[13..18]: a folder in system32 holding N1.exe
  std::wstring n3;  // D1[20..25]: a folder in system32
  std::wstring n4;  // D1[0..7]: "xp-" N4 ".exe" in system32, its process and Run value
  std::wstring n5;  // D2[0..5]: a process, a Startup shortcut, a Run value
  std::wstring n6;  // D3[0..5]: a folder in system32 holding N5.exe
  std::wstring n7;  // D4[0..5]: a folder in system32
};

// The names for an identity number's text (the empty text when the disk could not be asked).
MachineWormNames DeriveMachineWormNames(const std::wstring& identity);

// RegDeleteValueW of `name` in `subkey`, opened for setting values: the key's or the deletion's
// status.
Status DeleteRegistryValue(const std::wstring& name, sys::RegistryRoot root, const std::wstring& subkey);

}  // namespace nox
