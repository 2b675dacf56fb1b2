// The registry: keys with typed values under the predefined roots. Windows uses the real
// registry; Linux keeps the same model in one SQLite store (NOXWATCH_REGISTRY), where every
// change is one transaction. Names compare without regard to case. Value data is kept as
// Windows stores it (REG_SZ as UTF-16LE with its terminator, REG_DWORD as 4 little-endian bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/registry_string.h"  // the REG_SZ data that values carry
#include "sys/status.h"

namespace nox::sys {

enum class RegistryRoot { kLocalMachine, kCurrentUser, kClassesRoot, kUsers };

// Value types, Windows numbering.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

struct RegistryValue {
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;
};

// An open key; closed when it goes out of scope. Statuses carry the Win32 error
// (StatusFromWin32: kFileNotFound for a missing key or value).
class RegistryKey {
 public:
  RegistryKey();
  ~RegistryKey();
  RegistryKey(RegistryKey&&) noexcept;
  RegistryKey& operator=(RegistryKey&&) noexcept;

  static Status Open(RegistryRoot root, const std::wstring& subkey, bool writable, RegistryKey* key);
  // Opens the key, creating it and any missing parents.
  static Status Create(RegistryRoot root, const std::wstring& subkey, RegistryKey* key);

  bool IsOpen() const;

  Status QueryValue(const std::wstring& name, RegistryValue* value) const;
  Status SetValue(const std::wstring& name, std::uint32_t type, const std::vector<std::uint8_t>& data);
  Status DeleteValue(const std::wstring& name);

  // REG_SZ and REG_EXPAND_SZ read as text (up to the first terminator); other types fail.
  Status QueryString(const std::wstring& name, std::wstring* text) const;
  Status QueryDword(const std::wstring& name, std::uint32_t* number) const;
  Status SetString(const std::wstring& name, const std::wstring& text, std::uint32_t type = kRegSz);
  Status SetDword(const std::wstring& name, std::uint32_t number);

  Status ListValueNames(std::vector<std::wstring>* names) const;
  Status ListSubkeyNames(std::vector<std::wstring>* names) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Deletes a key that has no subkeys (RegDeleteKeyW).
Status DeleteRegistryKey(RegistryRoot root, const std::wstring& subkey);

}  // namespace nox::sys
