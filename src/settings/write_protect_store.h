// The two registry switches that make removable drives read-only for the whole machine:
// "WriteProtect" under StorageDevicePolicies, read and written on every Windows, and the
// removable-disk policy "Deny_Write", which Windows 6.x also honours. A store is opened for one
// use and closed at once; nothing is cached, so a change by another program is seen next time.
#pragma once

#include <cstdint>

#include "sys/registry.h"
#include "sys/status.h"

namespace nox {

class WriteProtectStore {
 public:
  // Opens (or creates, with the value 0) StorageDevicePolicies and, for Windows 6.x
  // (`os_class` 2), the policy key too. A key that can be neither opened nor created stays
  // closed, and its reads and writes fail.
  explicit WriteProtectStore(int os_class);

  // `value` becomes 0, then "WriteProtect". kFail when it cannot be read.
  Status ReadWriteProtect(std::uint32_t* value) const;
  // `value` becomes 0, then "Deny_Write"; when that is not 1, "WriteProtect" as a fallback.
  // The status is that of the "Deny_Write" read.
  Status ReadDenyWrite(std::uint32_t* value) const;
  Status SetWriteProtect(std::uint32_t value);
  // Writes "Deny_Write", then always "WriteProtect"; the status is that of "Deny_Write".
  Status SetDenyWrite(std::uint32_t value);

 private:
  sys::RegistryKey storage_policies_;
  sys::RegistryKey removable_policy_;
};

}  // namespace nox
