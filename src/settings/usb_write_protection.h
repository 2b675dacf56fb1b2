// The machine-wide write protection of removable drives as one switch. What is in force is the
// system's own rule where it keeps one apart from the registry (Linux: a udev rule, see
// sys/removable_read_only_rule.h), else the registry's policy values. Those values are written
// on every platform, with the Windows version rule in one place: on Windows 6.x (`os_class` 2)
// the policy "Deny_Write" decides when it is 1 and "WriteProtect" is the fallback; elsewhere
// only "WriteProtect" counts. Writes on Windows 6.x set both.
#pragma once

#include <cstdint>

#include "sys/status.h"

namespace nox {

// Whether drives plugged in from now on are made read-only: the system's rule where it keeps
// one, else UsbPolicyReadOnly.
bool IsUsbReadOnly(int os_class);
// Whether the registry's policy values say so: true exactly when the value read is 1.
bool UsbPolicyReadOnly(int os_class);

// Sets the switch to `value` (1 protected, 0 normal): the system's rule first; when the system
// refuses it, nothing else is written and that status is returned. Otherwise the status of the
// deciding registry write.
Status ApplyUsbReadOnly(std::uint32_t value, int os_class);
// What ApplyUsbReadOnly would answer, changing nothing: the system rule's refusal where it would
// refuse (the registry's write is not foreseen to fail).
Status ForeseeUsbReadOnly(int os_class);
// Writes the registry's policy values alone; the status of the deciding write.
Status WriteUsbPolicy(std::uint32_t value, int os_class);

}  // namespace nox
