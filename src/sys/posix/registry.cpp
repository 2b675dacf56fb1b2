// RegistryKey on Linux: open keys are ids in the SQLite registry store, with the access they
// were opened for; the semantics follow the Win32 registry calls.
#include "sys/registry.h"

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/posix/registry_store.h"

namespace nox::sys {
namespace {


// Presents registry keys as handles over the SQLite store. Open and Create turn a root and a
// subkey into a KeyId held in state_, and the reading and changing methods pass that id to the
// matching Store function. Those methods first check that the handle is open, then let CheckFault
// fail the call, and before a change check the access; only then is the store reached. Errors
// raised here leave their code both in the last error and in the status.
Status Fail(std::uint32_t error) {
  SetLastError(error);
  return StatusFromWin32(error);
}

// Relies on CheckFault having left its error in the last error, so call it before anything else
// can overwrite that.
Status FaultStatus() { return StatusFromWin32(LastError()); }

}  // namespace

// Holds no database resource. A key deleted while a handle is open shows up as kKeyDeleted on the
// next store call.
struct RegistryKey::State {
  posix::KeyId id = 0;
  bool writable = false;
};

// Defaulted here because destroying state_ needs the complete State.
RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;

Status RegistryKey::Open(RegistryRoot root, const std::wstring& subkey, bool writable, RegistryKey* key) {
  // Reset first, so a failed Open leaves the handle closed even if it held another key before.
  key->state_.reset();
  if (CheckFault(FaultOp::kRegistryOpen)) return FaultStatus();
  posix::KeyId id = 0;
  const Status status = posix::StoreOpenKey(root, subkey, &id);
  if (Failed(status)) return status;
  key->state_ = std::make_unique<State>(State{id, writable});
  return kOk;
}

Status RegistryKey::Create(RegistryRoot root, const std::wstring& subkey, RegistryKey* key) {
  key->state_.reset();
  if (CheckFault(FaultOp::kRegistryOpen)) return FaultStatus();
  posix::KeyId id = 0;
  const Status status = posix::StoreCreateKey(root, subkey, &id);
  if (Failed(status)) return status;
  // Found or newly made, the key is writable; there is no read-only Create.
  key->state_ = std::make_unique<State>(State{id, true});
  return kOk;
}

bool RegistryKey::IsOpen() const { return state_ != nullptr; }

Status RegistryKey::QueryValue(const std::wstring& name, RegistryValue* value) const {
  if (!state_) return Fail(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kRegistryRead)) return FaultStatus();
  return posix::StoreQueryValue(state_->id, name, value);
}

Status RegistryKey::SetValue(const std::wstring& name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  if (!state_) return Fail(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kRegistryWrite)) return FaultStatus();
  if (!state_->writable) return Fail(win32_error::kAccessDenied);
  return posix::StoreSetValue(state_->id, name, type, data);
}

Status RegistryKey::DeleteValue(const std::wstring& name) {
  if (!state_) return Fail(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kRegistryDelete)) return FaultStatus();
  if (!state_->writable) return Fail(win32_error::kAccessDenied);
  return posix::StoreDeleteValue(state_->id, name);
}

Status RegistryKey::ListValueNames(std::vector<std::wstring>* names) const {
  if (!state_) return Fail(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kRegistryRead)) return FaultStatus();
  return posix::StoreListValueNames(state_->id, names);
}

Status RegistryKey::ListSubkeyNames(std::vector<std::wstring>* names) const {
  if (!state_) return Fail(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kRegistryRead)) return FaultStatus();
  return posix::StoreListSubkeyNames(state_->id, names);
}

// Works without a handle, so no writable flag is consulted. Handles still open on the key keep an
// id that no longer finds a row.
Status DeleteRegistryKey(RegistryRoot root, const std::wstring& subkey) {
  if (CheckFault(FaultOp::kRegistryDelete)) return FaultStatus();
  return posix::StoreDeleteKey(root, subkey);
}

}  // namespace nox::sys
