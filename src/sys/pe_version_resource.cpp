// Walks the headers, the section table and exactly three levels of the resource directory
// (type, name, language), so a directory that points back at itself cannot cause a loop.
#include "sys/pe_version_resource.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace nox::sys {
namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;             // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;      // "PE\0\0"
constexpr std::uint16_t kOptionalMagic32 = 0x10B;
constexpr std::uint16_t kOptionalMagic64 = 0x20B;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kVersionInfoId = 1;              // VS_VERSION_INFO
constexpr std::uint32_t kHighBit = 0x80000000u;          // a name string, or a subdirectory
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::u16string_view kVersionKey = u"VS_VERSION_INFO";
constexpr std::size_t kFixedInfoOffset = 40;  // after the three words and the key, aligned to 4
constexpr std::size_t kFixedInfoSize = 52;

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
  std::size_t size() const { return data_.size(); }
  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  std::optional<std::uint16_t> U16(std::size_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
  }
  std::optional<std::uint32_t> U32(std::size_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(data_[offset]) | static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data_[offset + 2]) << 16 | static_cast<std::uint32_t>(data_[offset + 3]) << 24;
  }
  Bytes Slice(std::size_t offset, std::size_t count) const { return Bytes(data_.subspan(offset, count)); }

 private:
  std::span<const std::uint8_t> data_;
};

struct Section {
  std::uint32_t address;
  std::uint32_t raw_size;
  std::uint32_t raw_offset;
};

// The file bytes from `rva` to the end of the section's data that holds it; only what the
// file really contains counts, never the zero-filled rest of a section.
std::optional<Bytes> BytesAtRva(const Bytes& image, const std::vector<Section>& sections, std::uint32_t rva) {
  for (const Section& s : sections) {
    if (rva < s.address || rva - s.address >= s.raw_size) continue;
    const std::size_t start = static_cast<std::size_t>(s.raw_offset) + (rva - s.address);
    const std::size_t end = static_cast<std::size_t>(s.raw_offset) + s.raw_size;
    if (start >= image.size()) return std::nullopt;
    return image.Slice(start, (end < image.size() ? end : image.size()) - start);
  }
  return std::nullopt;
}

// The OffsetToData of the entry in the directory at `offset` of the resource area: the entry
// with numeric id `id`, or the first entry when `id` is empty.
std::optional<std::uint32_t> FindDirectoryEntry(const Bytes& area, std::uint32_t offset, std::optional<std::uint32_t> id) {
  const auto named = area.U16(offset + 12);
  const auto numbered = area.U16(offset + 14);
  if (!named || !numbered) return std::nullopt;
  const std::size_t count = static_cast<std::size_t>(*named) + *numbered;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = offset + kDirectoryHeaderSize + i * kDirectoryEntrySize;
    const auto name = area.U32(entry);
    const auto target = area.U32(entry + 4);
    if (!name || !target) return std::nullopt;
    if (!id || ((*name & kHighBit) == 0 && *name == *id)) return *target;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ParseVersionInfo(const Bytes& block) {
  const auto length = block.U16(0);
  const auto value_length = block.U16(2);
  if (!length || !value_length || *length < kFixedInfoOffset + kFixedInfoSize || *value_length < kFixedInfoSize) {
    return std::nullopt;
  }
  if (!block.Has(0, kFixedInfoOffset + kFixedInfoSize)) return std::nullopt;
  for (std::size_t i = 0; i <= kVersionKey.size(); ++i) {
    const char16_t expected = i < kVersionKey.size() ? kVersionKey[i] : u'\0';
    if (*block.U16(6 + 2 * i) != expected) return std::nullopt;
  }
  if (*block.U32(kFixedInfoOffset) != kFixedFileInfoSignature) return std::nullopt;
  const std::uint64_t high = *block.U32(kFixedInfoOffset + 8);
  const std::uint64_t low = *block.U32(kFixedInfoOffset + 12);
  return high << 32 | low;
}

}  // namespace

std::optional<std::uint64_t> ParsePeFileVersion(std::span<const std::uint8_t> data) {
  const Bytes image(data);
  if (image.U16(0) != kDosMagic) return std::nullopt;
  const auto nt = image.U32(0x3C);
  if (!nt || image.U32(*nt) != kPeSignature) return std::nullopt;
  const std::size_t file_header = static_cast<std::size_t>(*nt) + 4;
  const auto section_count = image.U16(file_header + 2);
  const auto optional_size = image.U16(file_header + 16);
  const std::size_t optional_header = file_header + kFileHeaderSize;
  const auto magic = image.U16(optional_header);
  if (!section_count || !optional_size || !magic) return std::nullopt;
  std::size_t count_offset = 0;  // NumberOfRvaAndSizes, just before the directories
  if (*magic == kOptionalMagic32) {
    count_offset = 92;
  } else if (*magic == kOptionalMagic64) {
    count_offset = 108;
  } else {
    return std::nullopt;
  }
  // The resource directory must lie inside the optional header that the file header declares.
  const auto directory_count = image.U32(optional_header + count_offset);
  const std::size_t resource_entry = count_offset + 4 + kResourceDirectoryIndex * 8;
  if (!directory_count || *directory_count <= kResourceDirectoryIndex || resource_entry + 8 > *optional_size) {
    return std::nullopt;
  }
  const auto resource_rva = image.U32(optional_header + resource_entry);
  if (!resource_rva || *resource_rva == 0) return std::nullopt;

  std::vector<Section> sections;
  const std::size_t table = optional_header + *optional_size;
  for (std::size_t i = 0; i < *section_count; ++i) {
    const std::size_t header = table + i * kSectionHeaderSize;
    const auto address = image.U32(header + 12);
    const auto raw_size = image.U32(header + 16);
    const auto raw_offset = image.U32(header + 20);
    if (!address || !raw_size || !raw_offset) return std::nullopt;
    sections.push_back({*address, *raw_size, *raw_offset});
  }

  const auto area = BytesAtRva(image, sections, *resource_rva);
  if (!area) return std::nullopt;
  // Type, then name: both must lead to a subdirectory; the language level leads to data.
  std::uint32_t offset = 0;
  const std::optional<std::uint32_t> wanted[] = {kRtVersion, kVersionInfoId};
  for (const auto& id : wanted) {
    const auto target = FindDirectoryEntry(*area, offset, id);
    if (!target || (*target & kHighBit) == 0) return std::nullopt;
    offset = *target & ~kHighBit;
  }
  const auto language = FindDirectoryEntry(*area, offset, std::nullopt);
  if (!language || (*language & kHighBit) != 0 || !area->Has(*language, kDataEntrySize)) return std::nullopt;
  const auto data_rva = area->U32(*language);
  const auto data_size = area->U32(*language + 4);
  const auto block = BytesAtRva(image, sections, *data_rva);
  if (!block) return std::nullopt;
  return ParseVersionInfo(block->Slice(0, *data_size < block->size() ? *data_size : block->size()));
}

}  // namespace nox::sys
