// The real registry through advapi32. Typed reads and writes are built on the raw value
// calls so that every path goes through the same fault checks.
#include "sys/registry.h"

#include <windows.h>

#include <utility>

#include "sys/fault.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

struct RegistryKey::State {
  HKEY key = nullptr;

  ~State() {
    if (key != nullptr) ::RegCloseKey(key);
  }
};

namespace {

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kLocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kCurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::kClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::kUsers: return HKEY_USERS;
  }
  return HKEY_LOCAL_MACHINE;
}

// The Reg* calls return their error instead of setting it; the layer reports both ways.
Status FromRegistry(LONG error) {
  if (error == ERROR_SUCCESS) return kOk;
  return win32::FailWith(static_cast<DWORD>(error));
}

Status NotOpen() { return win32::FailWith(ERROR_INVALID_HANDLE); }

// Enumerates names with `call` (RegEnumValueW or RegEnumKeyExW shaped) until no more items.
template <typename Call>
Status ListNames(Call call, std::vector<std::wstring>* names) {
  names->clear();
  // Value names reach 16383 characters and key names 255; start small and grow on demand.
  std::wstring buffer(256, L'\0');
  for (DWORD index = 0;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG error = call(index, buffer.data(), &length);
    if (error == ERROR_NO_MORE_ITEMS) return kOk;
    if (error == ERROR_MORE_DATA && buffer.size() < 32768) {
      buffer.assign(buffer.size() * 4, L'\0');
      continue;
    }
    if (error != ERROR_SUCCESS) return FromRegistry(error);
    names->emplace_back(buffer.data(), length);
    ++index;
  }
}

}  // namespace

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;

Status RegistryKey::Open(RegistryRoot root, const std::wstring& subkey, bool writable, RegistryKey* key) {
  key->state_.reset();
  if (CheckFault(FaultOp::kRegistryOpen)) return win32::LastErrorStatus();
  HKEY opened = nullptr;
  const REGSAM access = writable ? (KEY_READ | KEY_WRITE) : KEY_READ;
  const LONG error = ::RegOpenKeyExW(RootKey(root), subkey.c_str(), 0, access, &opened);
  if (error != ERROR_SUCCESS) return FromRegistry(error);
  key->state_ = std::make_unique<State>();
  key->state_->key = opened;
  return kOk;
}

Status RegistryKey::Create(RegistryRoot root, const std::wstring& subkey, RegistryKey* key) {
  key->state_.reset();
  if (CheckFault(FaultOp::kRegistryOpen)) return win32::LastErrorStatus();
  HKEY created = nullptr;
  const LONG error = ::RegCreateKeyExW(RootKey(root), subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_WRITE, nullptr, &created, nullptr);
  if (error != ERROR_SUCCESS) return FromRegistry(error);
  key->state_ = std::make_unique<State>();
  key->state_->key = created;
  return kOk;
}

bool RegistryKey::IsOpen() const { return state_ != nullptr; }

Status RegistryKey::QueryValue(const std::wstring& name, RegistryValue* value) const {
  if (!IsOpen()) return NotOpen();
  if (CheckFault(FaultOp::kRegistryRead)) return win32::LastErrorStatus();
  DWORD type = REG_NONE;
  DWORD size = 0;
  LONG error = ::RegQueryValueExW(state_->key, name.c_str(), nullptr, &type, nullptr, &size);
  // The value can grow between asking for its size and reading it.
  for (int attempt = 0; error == ERROR_SUCCESS || (error == ERROR_MORE_DATA && attempt < 4); ++attempt) {
    std::vector<std::uint8_t> data(size);
    error = ::RegQueryValueExW(state_->key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
    if (error == ERROR_SUCCESS) {
      data.resize(size);
      value->type = type;
      value->data = std::move(data);
      return kOk;
    }
  }
  return FromRegistry(error);
}

Status RegistryKey::SetValue(const std::wstring& name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  if (!IsOpen()) return NotOpen();
  if (CheckFault(FaultOp::kRegistryWrite)) return win32::LastErrorStatus();
  return FromRegistry(::RegSetValueExW(state_->key, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                                       static_cast<DWORD>(data.size())));
}

Status RegistryKey::DeleteValue(const std::wstring& name) {
  if (!IsOpen()) return NotOpen();
  if (CheckFault(FaultOp::kRegistryDelete)) return win32::LastErrorStatus();
  return FromRegistry(::RegDeleteValueW(state_->key, name.c_str()));
}

Status RegistryKey::ListValueNames(std::vector<std::wstring>* names) const {
  if (!IsOpen()) return NotOpen();
  if (CheckFault(FaultOp::kRegistryRead)) return win32::LastErrorStatus();
  HKEY key = state_->key;
  return ListNames(
      [key](DWORD index, wchar_t* buffer, DWORD* length) {
        return ::RegEnumValueW(key, index, buffer, length, nullptr, nullptr, nullptr, nullptr);
      },
      names);
}

Status RegistryKey::ListSubkeyNames(std::vector<std::wstring>* names) const {
  if (!IsOpen()) return NotOpen();
  if (CheckFault(FaultOp::kRegistryRead)) return win32::LastErrorStatus();
  HKEY key = state_->key;
  return ListNames(
      [key](DWORD index, wchar_t* buffer, DWORD* length) {
        return ::RegEnumKeyExW(key, index, buffer, length, nullptr, nullptr, nullptr, nullptr);
      },
      names);
}

Status DeleteRegistryKey(RegistryRoot root, const std::wstring& subkey) {
  if (CheckFault(FaultOp::kRegistryDelete)) return win32::LastErrorStatus();
  return FromRegistry(::RegDeleteKeyW(RootKey(root), subkey.c_str()));
}

}  // namespace nox::sys
