// The deletion of one registry value, such as a worm's start-up entry.
#pragma once

#include <string>

#include "sys/registry.h"
#include "sys/status.h"

namespace nox {

// Deletes `name` of `subkey`, opened for setting values: the key's or the deletion's status
// (kOk once deleted; a failure when the key or the value is not there or the key cannot be
// opened for it).
Status DeleteRegistryValue(const std::wstring& name, sys::RegistryRoot root, const std::wstring& subkey);

// The value's path as a report names it: "HKEY_LOCAL_MACHINE\subkey\name".
std::wstring RegistryValuePath(sys::RegistryRoot root, const std::wstring& subkey, const std::wstring& name);

}  // namespace nox
