// The machine-wide rule that makes removable drives read-only as they are plugged in. On
// Windows that rule is the storage policy in the registry, which the settings read and write
// themselves (settings/write_protect_store.h): nothing is kept here. On Linux it is a udev rule
// file of the program's own in the system's rules folder, which only root may change.
#pragma once

#include "sys/status.h"

namespace nox::sys {

enum class ReadOnlyRule {
  kRegistryPolicy,  // the registry's policy values are the rule (Windows)
  kOff,
  kOn,
};

// What is in force now. Linux: kOn exactly when the rule file is there with the program's own
// text; anything else under its name, or no rules folder at all, is kOff.
ReadOnlyRule RemovableReadOnlyRule();

// Puts the rule in force or lifts it, for drives plugged in afterwards. Linux: the rule file is
// written whole beside its name and renamed over it (mode 0644), or removed by its name, and
// udev is asked to reload its rules (best effort). A failure changes nothing: ERROR_ACCESS_DENIED
// or ERROR_WRITE_PROTECT without the right to write the rules folder, ERROR_PATH_NOT_FOUND
// when there is no rules folder (no udev), else the error met. Windows: kOk, nothing to do.
Status SetRemovableReadOnlyRule(bool on);
// What SetRemovableReadOnlyRule would answer, changing nothing: on Linux a failure when the rules
// folder is missing or this process may not write it (ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_WRITE_PROTECT); kOk otherwise and always on Windows.
Status CanSetRemovableReadOnlyRule();

}  // namespace nox::sys
