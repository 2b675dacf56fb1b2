// The resource directory of a PE image as it lies in a file: the section table that turns
// RVAs into file offsets, and the type, name and language levels of the tree. Every offset,
// count and RVA comes from an untrusted file, so each read is bounded by the buffer, the
// descent stops at the language level, and a directory that leads back to itself or to one
// of its parents is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nox::sys {

inline constexpr std::uint32_t kRtIcon = 3;
inline constexpr std::uint32_t kRtGroupIcon = 14;
inline constexpr std::uint32_t kRtVersion = 16;

// One directory entry, as stored.
struct PeResourceEntry {
  static constexpr std::uint32_t kHighBit = 0x80000000u;
  std::uint32_t name = 0;    // an ID when the high bit is clear, else the offset of a name string
  std::uint32_t target = 0;  // a subdirectory when the high bit is set, else a data entry

  bool HasId(std::uint32_t id) const { return (name & kHighBit) == 0 && name == id; }
  bool IsDirectory() const { return (target & kHighBit) != 0; }
};

// A data entry: where the resource's bytes are, as the file states it.
struct PeResourceData {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

// One directory of the tree: the root (type level), a name level or a language level.
class PeResourceDirectory {
 public:
  static constexpr std::size_t kLevels = 3;

  std::size_t named_count() const { return named_count_; }
  std::size_t id_count() const { return id_count_; }
  std::size_t size() const { return named_count_ + id_count_; }
  // 0 for the root (types), 1 for names, 2 for languages.
  std::size_t level() const { return level_; }

 private:
  friend class PeResourceTree;
  std::size_t file_offset_ = 0;
  std::size_t named_count_ = 0;
  std::size_t id_count_ = 0;
  std::size_t level_ = 0;
  // Offsets from the root of this directory and of its parents, for the loop guard.
  std::array<std::uint32_t, kLevels> path_{};
};

class PeResourceTree {
 public:
  // The tree of an image with "MZ", "PE\0\0", a section table inside the buffer and a
  // resource data directory whose root directory lies inside the buffer; empty otherwise.
  // The data directory is read where the optional header's own layout puts it (PE32 or PE32+).
  static std::optional<PeResourceTree> Open(std::span<const std::uint8_t> image);

  const PeResourceDirectory& root() const { return root_; }

  // Entry `index` of `dir` (named entries first, then IDs); empty when it lies outside the image.
  std::optional<PeResourceEntry> Entry(const PeResourceDirectory& dir, std::size_t index) const;
  // The first entry of `dir` with this ID.
  std::optional<PeResourceEntry> FindId(const PeResourceDirectory& dir, std::uint32_t id) const;
  // The directory `entry` of `dir` leads to; empty when the entry is data, when `dir` is a
  // language directory already, when the target is `dir` itself or one of its parents, or
  // when the directory header lies outside the image.
  std::optional<PeResourceDirectory> Subdirectory(const PeResourceDirectory& dir, const PeResourceEntry& entry) const;
  // The data entry `entry` leads to; empty for a subdirectory or outside the image.
  std::optional<PeResourceData> DataEntry(const PeResourceEntry& entry) const;

  // The file offset of an RVA: the first section whose raw data range holds it decides. The
  // offset may still lie beyond the end of the buffer (it is 64-bit so that it never wraps).
  std::optional<std::uint64_t> RvaToOffset(std::uint32_t rva) const;
  // The data's bytes when all of them lie inside the buffer.
  std::optional<std::span<const std::uint8_t>> Bytes(const PeResourceData& data) const;
  // The data of the first name and first language of the first resource of type `type`
  // (what the loader finds for a type with a single resource, such as RT_VERSION).
  std::optional<std::span<const std::uint8_t>> FindFirstOfType(std::uint32_t type) const;

  std::span<const std::uint8_t> image() const { return image_; }

 private:
  struct Section {
    std::uint32_t address;
    std::uint32_t raw_size;
    std::uint32_t raw_offset;
  };
  std::optional<PeResourceDirectory> DirectoryAt(std::uint32_t tree_offset) const;

  std::span<const std::uint8_t> image_;
  std::vector<Section> sections_;
  std::uint64_t root_offset_ = 0;  // file offset of the root directory
  PeResourceDirectory root_;
};

}  // namespace nox::sys
