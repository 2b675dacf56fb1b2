// The boot-time deletion list as the registry keeps it (value "OstrelleFilePath", REG_BINARY):
// a 44-byte header, stored plain, with the entry count at offset 32 and a scramble key byte at
// offset 40, then `count` entries of 1,244 bytes each, scrambled. A pure codec: the value comes
// from the registry and every length and count in it is untrusted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "removal/boot_list_layout.h"
#include "sys/status.h"

namespace nox {

// XORs every byte with `key` and kBootListScrambleConstant; applying it twice restores them.
void ScrambleBootListEntries(std::span<std::uint8_t> entries, std::uint8_t key);

// The list held plain: the header as read and the entries unscrambled.
class BootDeleteListValue {
 public:
  // The empty list a new value starts from: a zero header.
  BootDeleteListValue();

  // The list a stored value holds. A value of another type than REG_BINARY, shorter than the
  // header, or counting more than kBootListMaxEntries entries holds no list the boot driver
  // would accept, and reads as the empty list; a count beyond the data keeps the whole
  // entries present. Only the first kBootListReadLimit bytes are read.
  static BootDeleteListValue Parse(std::uint32_t type, std::span<const std::uint8_t> data);

  std::uint32_t count() const { return static_cast<std::uint32_t>(entries_.size() / kBootListEntrySize); }
  std::uint8_t key() const { return header_[kBootListKeyOffset]; }
  // The path of entry `index` (up to its zero, at most the field's 512 characters).
  std::wstring PathAt(std::uint32_t index) const;
  // True when an entry's path equals `path` without regard to case.
  bool Contains(const std::wstring& path) const;
  // Appends an entry for `path`: kFail when the list is full, kInvalidArg when the path is
  // empty or longer than an entry holds.
  Status Add(const std::wstring& path);
  // The value to store: the header with the count, then the scrambled entries.
  std::vector<std::uint8_t> Serialize() const;

 private:
  std::array<std::uint8_t, kBootListHeaderSize> header_{};
  std::vector<std::uint8_t> entries_;  // plain, count × kBootListEntrySize bytes
};

}  // namespace nox
