#include "settings/usb_write_protection.h"

#include "settings/write_protect_store.h"
#include "sys/os_class.h"

namespace nox {

bool IsUsbReadOnly(int os_class) {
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
  WriteProtectStore store(os_class);
  return os_class == sys::kOsWindows6 ? store.SetDenyWrite(value) : store.SetWriteProtect(value);
}

}  // namespace nox
