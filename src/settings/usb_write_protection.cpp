#include "settings/usb_write_protection.h"

#include "settings/write_protect_store.h"
#include "sys/os_class.h"
#include "sys/removable_read_only_rule.h"

namespace nox {

bool IsUsbReadOnly(int os_class) {
  switch (sys::RemovableReadOnlyRule()) {
    case sys::ReadOnlyRule::kOn: return true;
    case sys::ReadOnlyRule::kOff: return false;
    case sys::ReadOnlyRule::kRegistryPolicy: break;
  }
  return UsbPolicyReadOnly(os_class);
}

bool UsbPolicyReadOnly(int os_class) {
  const WriteProtectStore store(os_class);
  std::uint32_t value = 0;
  if (os_class == sys::kOsWindows6) {
    static_cast<void>(store.ReadDenyWrite(&value));
  } else {
    static_cast<void>(store.ReadWriteProtect(&value));
  }
  return value == 1;
}

Status ApplyUsbReadOnly(std::uint32_t value, int os_class) {
  if (const Status rule = sys::SetRemovableReadOnlyRule(value == 1); Failed(rule)) return rule;
  return WriteUsbPolicy(value, os_class);
}

Status ForeseeUsbReadOnly(int /*os_class*/) { return sys::CanSetRemovableReadOnlyRule(); }

Status WriteUsbPolicy(std::uint32_t value, int os_class) {
  WriteProtectStore store(os_class);
  return os_class == sys::kOsWindows6 ? store.SetDenyWrite(value) : store.SetWriteProtect(value);
}

}  // namespace nox
