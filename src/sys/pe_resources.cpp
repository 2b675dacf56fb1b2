// Offsets are added in 64 bits and compared against the buffer before every read, so no
// stored value can wrap around or reach past the end.
#include "sys/pe_resources.h"

#include <algorithm>

#include "sys/little_endian.h"

namespace nox::sys {
namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kOptionalMagic64 = 0x20B;
constexpr std::size_t kNtOffsetField = 0x3C;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
// The resource entry of the data directory, from the start of the NT headers.
constexpr std::size_t kResourceEntry32 = 136;
constexpr std::size_t kResourceEntry64 = 152;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;

bool Fits(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t count) {
  return offset <= bytes.size() && count <= bytes.size() - offset;
}

std::optional<std::uint16_t> U16(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  if (!Fits(bytes, offset, 2)) return std::nullopt;
  return ReadLe16(bytes.data() + offset);
}

std::optional<std::uint32_t> U32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  if (!Fits(bytes, offset, 4)) return std::nullopt;
  return ReadLe32(bytes.data() + offset);
}

}  // namespace

std::optional<PeResourceTree> PeResourceTree::Open(std::span<const std::uint8_t> image) {
  if (U16(image, 0) != kDosMagic) return std::nullopt;
  const auto nt = U32(image, kNtOffsetField);
  if (!nt || U32(image, *nt) != kPeSignature) return std::nullopt;
  const std::uint64_t file_header = std::uint64_t{*nt} + 4;
  const auto section_count = U16(image, file_header + 2);
  const auto optional_size = U16(image, file_header + 16);
  const auto magic = U16(image, file_header + kFileHeaderSize);
  if (!section_count || !optional_size || *optional_size == 0 || !magic) return std::nullopt;
  const std::size_t entry = *magic == kOptionalMagic64 ? kResourceEntry64 : kResourceEntry32;
  const auto resource_rva = U32(image, *nt + std::uint64_t{entry});
  if (!resource_rva || *resource_rva == 0) return std::nullopt;

  PeResourceTree tree;
  tree.image_ = image;
  const std::uint64_t table = file_header + kFileHeaderSize + *optional_size;
  if (!Fits(image, table, std::uint64_t{*section_count} * kSectionHeaderSize)) return std::nullopt;
  tree.sections_.reserve(*section_count);
  for (std::size_t i = 0; i < *section_count; ++i) {
    const std::uint64_t header = table + i * kSectionHeaderSize;
    tree.sections_.push_back({*U32(image, header + 12), *U32(image, header + 16), *U32(image, header + 20)});
  }

  const auto root = tree.RvaToOffset(*resource_rva);
  if (!root) return std::nullopt;
  tree.root_offset_ = *root;
  auto root_directory = tree.DirectoryAt(0);
  if (!root_directory) return std::nullopt;
  tree.root_ = *root_directory;
  return tree;
}

std::optional<PeResourceDirectory> PeResourceTree::DirectoryAt(std::uint32_t tree_offset) const {
  const std::uint64_t at = root_offset_ + tree_offset;
  const auto named = U16(image_, at + 12);
  const auto ids = U16(image_, at + 14);
  if (!named || !ids) return std::nullopt;
  PeResourceDirectory dir;
  dir.file_offset_ = static_cast<std::size_t>(at);
  dir.named_count_ = *named;
  dir.id_count_ = *ids;
  dir.path_[0] = tree_offset;
  return dir;
}

std::optional<PeResourceEntry> PeResourceTree::Entry(const PeResourceDirectory& dir, std::size_t index) const {
  if (index >= dir.size()) return std::nullopt;
  const std::uint64_t at = std::uint64_t{dir.file_offset_} + kDirectoryHeaderSize + std::uint64_t{index} * kDirectoryEntrySize;
  const auto name = U32(image_, at);
  const auto target = U32(image_, at + 4);
  if (!name || !target) return std::nullopt;
  return PeResourceEntry{*name, *target};
}

std::optional<PeResourceEntry> PeResourceTree::FindId(const PeResourceDirectory& dir, std::uint32_t id) const {
  for (std::size_t i = 0; i < dir.size(); ++i) {
    const auto entry = Entry(dir, i);
    if (!entry) return std::nullopt;  // the rest of the table lies outside the image too
    if (entry->HasId(id)) return entry;
  }
  return std::nullopt;
}

std::optional<PeResourceDirectory> PeResourceTree::Subdirectory(const PeResourceDirectory& dir,
                                                                const PeResourceEntry& entry) const {
  if (!entry.IsDirectory() || dir.level_ + 1 >= PeResourceDirectory::kLevels) return std::nullopt;
  const std::uint32_t tree_offset = entry.target & ~PeResourceEntry::kHighBit;
  const auto parents = std::span(dir.path_).first(dir.level_ + 1);
  if (std::find(parents.begin(), parents.end(), tree_offset) != parents.end()) return std::nullopt;
  auto sub = DirectoryAt(tree_offset);
  if (!sub) return std::nullopt;
  sub->level_ = dir.level_ + 1;
  sub->path_ = dir.path_;
  sub->path_[sub->level_] = tree_offset;
  return sub;
}

std::optional<PeResourceData> PeResourceTree::DataEntry(const PeResourceEntry& entry) const {
  if (entry.IsDirectory()) return std::nullopt;
  const std::uint64_t at = root_offset_ + entry.target;
  if (!Fits(image_, at, kDataEntrySize)) return std::nullopt;
  return PeResourceData{*U32(image_, at), *U32(image_, at + 4)};
}

std::optional<std::uint64_t> PeResourceTree::RvaToOffset(std::uint32_t rva) const {
  for (const Section& s : sections_) {
    if (rva >= s.address && std::uint64_t{rva} < std::uint64_t{s.address} + s.raw_size) {
      return std::uint64_t{s.raw_offset} + (rva - s.address);
    }
  }
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> PeResourceTree::Bytes(const PeResourceData& data) const {
  const auto offset = RvaToOffset(data.rva);
  if (!offset || !Fits(image_, *offset, data.size)) return std::nullopt;
  return image_.subspan(static_cast<std::size_t>(*offset), data.size);
}

std::optional<std::span<const std::uint8_t>> PeResourceTree::FindFirstOfType(std::uint32_t type) const {
  const auto type_entry = FindId(root_, type);
  if (!type_entry) return std::nullopt;
  const auto names = Subdirectory(root_, *type_entry);
  if (!names) return std::nullopt;
  const auto name_entry = Entry(*names, 0);
  if (!name_entry) return std::nullopt;
  const auto languages = Subdirectory(*names, *name_entry);
  if (!languages) return std::nullopt;
  const auto language_entry = Entry(*languages, 0);
  if (!language_entry) return std::nullopt;
  const auto data = DataEntry(*language_entry);
  if (!data) return std::nullopt;
  return Bytes(*data);
}

}  // namespace nox::sys
