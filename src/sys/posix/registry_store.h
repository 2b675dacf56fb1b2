// The registry store of the Linux build: one SQLite database shared by every process of the
// program (NOXWATCH_REGISTRY, default $XDG_STATE_HOME/noxwatch/registry.sqlite3). Keys form a
// tree under the four roots; names are kept as spelled and found through their folded form.
// Every function sets the last error and returns a status carrying it; every change is one
// transaction. A store that cannot be used is reported once on stderr: reads then find
// nothing and writes fail, and the file is left exactly as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/registry.h"
#include "sys/status.h"

namespace nox::sys::posix {

using KeyId = std::int64_t;

// Finds the key `subkey` (backslash-separated, may be empty for the root itself).
Status StoreOpenKey(RegistryRoot root, const std::wstring& subkey, KeyId* id);
// Finds the key, creating it and its missing parents in one transaction.
Status StoreCreateKey(RegistryRoot root, const std::wstring& subkey, KeyId* id);
// Deletes a key without subkeys, and its values.
Status StoreDeleteKey(RegistryRoot root, const std::wstring& subkey);

Status StoreQueryValue(KeyId key, const std::wstring& name, RegistryValue* value);
Status StoreSetValue(KeyId key, const std::wstring& name, std::uint32_t type, const std::vector<std::uint8_t>& data);
Status StoreDeleteValue(KeyId key, const std::wstring& name);
Status StoreListValueNames(KeyId key, std::vector<std::wstring>* names);
Status StoreListSubkeyNames(KeyId key, std::vector<std::wstring>* names);

// Where the store lives, from the environment as it stands now.
std::string RegistryStorePath();

// Closes the store; the next call opens it again from the environment as it stands then
// (and reports a bad store again). For tests that point NOXWATCH_REGISTRY elsewhere.
void ReopenRegistryStore();

}  // namespace nox::sys::posix
