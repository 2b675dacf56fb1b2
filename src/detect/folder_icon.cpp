// Only the first group of the file is judged, and only images whose size equals a reference
// image's are compared byte by byte, so most files cost a walk of a few directory entries.
#include "detect/folder_icon.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "sys/little_endian.h"
#include "sys/pe_resources.h"
#include "sys/resources.h"

namespace nox {
namespace {

using sys::PeResourceData;
using sys::PeResourceDirectory;
using sys::PeResourceEntry;
using sys::PeResourceTree;

constexpr int kTableResourceId = 215;
constexpr int kImagesResourceId = 214;
constexpr std::size_t kTableHeaderSize = 16;
constexpr std::size_t kRecordSize = 32;
constexpr int kCloseness = 30;
constexpr double kCloseShare = 0.9;
constexpr std::size_t kGroupHeaderSize = 6;
constexpr std::size_t kGroupEntrySize = 14;
constexpr std::uint16_t kGroupTypeIcon = 1;

std::uint16_t U16At(std::span<const std::uint8_t> b, std::size_t at) { return ReadLe16(b.data() + at); }

std::uint32_t U32At(std::span<const std::uint8_t> b, std::size_t at) {
  return ReadLe32(b.data() + at);
}

// The least number of close bytes out of `size` whose share exceeds the threshold, computed
// with the same floating-point comparison that decides a match.
std::size_t CloseBytesNeeded(std::size_t size) {
  const auto exceeds = [size](std::size_t count) { return static_cast<double>(count) / size > kCloseShare; };
  std::size_t needed = static_cast<std::size_t>(kCloseShare * static_cast<double>(size));
  while (needed > 0 && exceeds(needed - 1)) --needed;
  while (needed <= size && !exceeds(needed)) ++needed;
  return needed;
}

bool NearlyEqual(std::span<const std::uint8_t> icon, std::span<const std::uint8_t> reference) {
  const std::size_t needed = CloseBytesNeeded(icon.size());
  if (needed > icon.size()) return false;
  const std::size_t misses_allowed = icon.size() - needed;
  std::size_t misses = 0;
  for (std::size_t j = 0; j < icon.size(); ++j) {
    const int difference = static_cast<int>(icon[j]) - static_cast<int>(reference[j]);
    if ((difference < -kCloseness || difference > kCloseness) && ++misses > misses_allowed) return false;
  }
  return true;
}

// The RT_ICON entries' positions by ID, in directory order within one ID, so that each group
// entry finds its images without rescanning a directory of up to 131,070 entries.
std::vector<std::pair<std::uint32_t, std::size_t>> IndexIconIds(const PeResourceTree& tree,
                                                                 const PeResourceDirectory& icons) {
  std::vector<std::pair<std::uint32_t, std::size_t>> index;
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const auto entry = tree.Entry(icons, i);
    if (!entry) break;
    if ((entry->name & PeResourceEntry::kHighBit) == 0) index.emplace_back(entry->name, i);
  }
  std::stable_sort(index.begin(), index.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return index;
}

// The data of a single-language resource: `entry` must lead to a directory of exactly one
// entry, which must be a data entry.
std::optional<PeResourceData> SingleLanguageData(const PeResourceTree& tree, const PeResourceDirectory& dir,
                                                 const PeResourceEntry& entry) {
  const auto languages = tree.Subdirectory(dir, entry);
  if (!languages || languages->size() != 1) return std::nullopt;
  const auto language = tree.Entry(*languages, 0);
  if (!language) return std::nullopt;
  return tree.DataEntry(*language);
}

}  // namespace

void FolderIconMatcher::LoadIcons() {
  Release();
  const auto type = sys::NamedResourceType(L"BINARYTYPE");
  const auto table = sys::FindResourceBytes(type, kTableResourceId);
  if (table.empty()) return;
  table_ = table;
  images_ = sys::FindResourceBytes(type, kImagesResourceId);
}

void FolderIconMatcher::UseIcons(std::span<const std::uint8_t> table, std::span<const std::uint8_t> images) {
  table_ = table;
  images_ = images;
}

void FolderIconMatcher::Release() {
  table_ = {};
  images_ = {};
}

bool FolderIconMatcher::MatchesReference(std::span<const std::uint8_t> icon, std::uint8_t width) const {
  if (!loaded() || table_.size() < kTableHeaderSize) return false;
  const std::uint32_t count = U32At(table_, 0);
  const std::size_t records = std::min<std::size_t>(count, (table_.size() - kTableHeaderSize) / kRecordSize);
  for (std::size_t k = 0; k < records; ++k) {
    const std::size_t record = kTableHeaderSize + k * kRecordSize;
    const std::uint32_t size = U32At(table_, record + 8);
    const std::uint32_t offset = U32At(table_, record + 12);
    if (size != icon.size() || table_[record + 4] != width) continue;
    if (offset > images_.size() || size > images_.size() - offset) continue;
    if (NearlyEqual(icon, images_.subspan(offset, size))) return true;
  }
  return false;
}

bool FolderIconMatcher::HasFolderIcon(std::span<const std::uint8_t> file) const {
  if (!loaded()) return false;
  const auto tree = PeResourceTree::Open(file);
  if (!tree) return false;
  const PeResourceDirectory& root = tree->root();
  if (root.id_count() == 0) return false;
  const auto group_type = tree->FindId(root, sys::kRtGroupIcon);
  if (!group_type) return false;
  const auto icon_type = tree->FindId(root, sys::kRtIcon);
  if (!icon_type) return false;

  // Only the first group counts: the one whose icon the shell shows for the file.
  const auto groups = tree->Subdirectory(root, *group_type);
  if (!groups) return false;
  const auto first_group = tree->Entry(*groups, 0);
  if (!first_group) return false;
  const auto group_data = SingleLanguageData(*tree, *groups, *first_group);
  if (!group_data) return false;
  const auto group = tree->Bytes(*group_data);
  if (!group || group->size() < kGroupHeaderSize || U16At(*group, 2) != kGroupTypeIcon) return false;
  const auto icons = tree->Subdirectory(root, *icon_type);
  if (!icons) return false;
  const auto index = IndexIconIds(*tree, *icons);

  const std::size_t entries = std::min<std::size_t>(U16At(*group, 4), (group->size() - kGroupHeaderSize) / kGroupEntrySize);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = kGroupHeaderSize + i * kGroupEntrySize;
    const std::uint8_t width = (*group)[at];
    const std::uint8_t colour_count = (*group)[at + 2];
    const std::uint16_t id = U16At(*group, at + 12);
    if (colour_count != 0) continue;  // palettes of 16 colours or fewer are never compared
    const auto same_id = std::equal_range(index.begin(), index.end(), std::pair<std::uint32_t, std::size_t>{id, 0},
                                          [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = same_id.first; it != same_id.second; ++it) {
      const auto entry = tree->Entry(*icons, it->second);
      const auto data = entry ? SingleLanguageData(*tree, *icons, *entry) : std::nullopt;
      const auto offset = data ? tree->RvaToOffset(data->rva) : std::nullopt;
      if (!offset || *offset == 0) continue;
      const auto image = tree->Bytes(*data);
      if (image && MatchesReference(*image, width)) return true;
    }
  }
  return false;
}

bool IsIconExempt(std::wstring_view path) {
  if (path.find(L"mstsc.exe") != std::wstring_view::npos) return true;
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring_view::npos || dot == 0) return false;
  std::wstring_view extension = path.substr(dot);
  const auto equals_folded = [extension](std::wstring_view lower) {
    return std::equal(extension.begin(), extension.end(), lower.begin(), lower.end(), [](wchar_t a, wchar_t b) {
      return (a >= L'A' && a <= L'Z' ? a - L'A' + L'a' : a) == b;
    });
  };
  return equals_folded(L".dll") || equals_folded(L".cpl");
}

Status IconCheck(const FolderIconMatcher& matcher, std::wstring_view path, std::span<const std::uint8_t> file,
                 bool& heuristic_match) {
  if (matcher.HasFolderIcon(file) && !IsIconExempt(path)) heuristic_match = true;
  return kOk;
}

}  // namespace nox
