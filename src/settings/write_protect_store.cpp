#include "settings/write_protect_store.h"

#include "sys/os_class.h"

namespace nox {
namespace {

constexpr wchar_t kStoragePoliciesKey[] = L"SYSTEM\\CurrentControlSet\\Control\\StorageDevicePolicies";
// The policy key of the disk device-interface class.
constexpr wchar_t kRemovablePolicyKey[] =
    L"SOFTWARE\\Policies\\Microsoft\\Windows\\RemovableStorageDevices\\{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr wchar_t kWriteProtectValue[] = L"WriteProtect";
constexpr wchar_t kDenyWriteValue[] = L"Deny_Write";

// Opens the key for reading and writing, else creates it; true when it had to be created.
bool OpenOrCreate(const wchar_t* subkey, sys::RegistryKey* key) {
  if (Succeeded(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, subkey, true, key))) return false;
  return Succeeded(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, subkey, key));
}

Status ReadValue(const sys::RegistryKey& key, const wchar_t* name, std::uint32_t* value) {
  *value = 0;
  if (!key.IsOpen()) return kFail;
  return Succeeded(key.QueryDword(name, value)) ? kOk : kFail;
}

Status WriteValue(sys::RegistryKey& key, const wchar_t* name, std::uint32_t value) {
  if (!key.IsOpen()) return kFail;
  return Succeeded(key.SetDword(name, value)) ? kOk : kFail;
}

}  // namespace

WriteProtectStore::WriteProtectStore(int os_class) {
  if (OpenOrCreate(kStoragePoliciesKey, &storage_policies_)) static_cast<void>(SetWriteProtect(0));
  // A new policy key starts with "Deny_Write" 0 only: writing "WriteProtect" 0 with it would
  // silently lift a protection the machine already has.
  if (os_class == sys::kOsWindows6 && OpenOrCreate(kRemovablePolicyKey, &removable_policy_)) {
    static_cast<void>(WriteValue(removable_policy_, kDenyWriteValue, 0));
  }
}

Status WriteProtectStore::ReadWriteProtect(std::uint32_t* value) const {
  return ReadValue(storage_policies_, kWriteProtectValue, value);
}

Status WriteProtectStore::ReadDenyWrite(std::uint32_t* value) const {
  const Status status = ReadValue(removable_policy_, kDenyWriteValue, value);
  if (*value != 1) static_cast<void>(ReadWriteProtect(value));
  return status;
}

Status WriteProtectStore::SetWriteProtect(std::uint32_t value) {
  return WriteValue(storage_policies_, kWriteProtectValue, value);
}

Status WriteProtectStore::SetDenyWrite(std::uint32_t value) {
  const Status status = WriteValue(removable_policy_, kDenyWriteValue, value);
  static_cast<void>(SetWriteProtect(value));
  return status;
}

}  // namespace nox
