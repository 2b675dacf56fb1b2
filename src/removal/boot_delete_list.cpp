// Parsing and writing the boot-time deletion list.
#include "removal/boot_delete_list.h"

#include <algorithm>

#include "sys/path_rules.h"
#include "sys/registry.h"

namespace nox {
namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteU32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr std::size_t kMaxPathUnits = kEntryPathSize / 2 - 1;

}  // namespace

void ScrambleBootListEntries(std::span<std::uint8_t> entries, std::uint8_t key) {
  const std::uint8_t mask = key ^ kBootListScrambleConstant;
  for (std::uint8_t& byte : entries) byte ^= mask;
}

BootDeleteListValue::BootDeleteListValue() = default;

BootDeleteListValue BootDeleteListValue::Parse(std::uint32_t type, std::span<const std::uint8_t> data) {
  BootDeleteListValue list;
  data = data.first(std::min(data.size(), kBootListReadLimit));
  if (type != sys::kRegBinary || data.size() < kBootListHeaderSize) return list;
  const std::uint32_t count = ReadU32(data.data() + kBootListCountOffset);
  if (count > kBootListMaxEntries) return list;
  const std::size_t present = std::min<std::size_t>(count, (data.size() - kBootListHeaderSize) / kBootListEntrySize);
  std::copy_n(data.begin(), kBootListHeaderSize, list.header_.begin());
  list.entries_.assign(data.begin() + kBootListHeaderSize,
                       data.begin() + static_cast<std::ptrdiff_t>(kBootListHeaderSize + present * kBootListEntrySize));
  ScrambleBootListEntries(list.entries_, list.key());
  return list;
}

std::wstring BootDeleteListValue::PathAt(std::uint32_t index) const {
  const std::uint8_t* field = entries_.data() + static_cast<std::size_t>(index) * kBootListEntrySize + kEntryPathOffset;
  return sys::DecodeRegistryString(std::vector<std::uint8_t>(field, field + kEntryPathSize));
}

bool BootDeleteListValue::Contains(const std::wstring& path) const {
  for (std::uint32_t i = 0; i < count(); ++i) {
    if (EqualsNoCase(PathAt(i), path)) return true;
  }
  return false;
}

Status BootDeleteListValue::Add(const std::wstring& path) {
  if (count() >= kBootListMaxEntries) return kFail;
  const std::vector<std::uint8_t> text = sys::EncodeRegistryString(path);  // with its zero
  const std::size_t units = text.size() / 2;
  if (path.empty() || units - 1 > kMaxPathUnits) return kInvalidArg;
  std::uint8_t* entry = &*entries_.insert(entries_.end(), kBootListEntrySize, 0);
  WriteU32(entry + kEntryMarkerOffset, kEntryMarker);
  WriteU32(entry + kEntryPathLengthOffset, static_cast<std::uint32_t>(units));
  std::copy(text.begin(), text.end(), entry + kEntryPathOffset);
  for (std::size_t i = 0; i < kEntryDigitCount; ++i) entry[kEntryDigitsOffset + 2 * i] = '0';
  return kOk;
}

std::vector<std::uint8_t> BootDeleteListValue::Serialize() const {
  std::vector<std::uint8_t> value(header_.begin(), header_.end());
  WriteU32(value.data() + kBootListCountOffset, count());
  value.insert(value.end(), entries_.begin(), entries_.end());
  ScrambleBootListEntries(std::span(value).subspan(kBootListHeaderSize), key());
  return value;
}

}  // namespace nox
