// The version block is found through the shared resource walker (sys/pe_resources.h): the
// VS_VERSION_INFO entry of RT_VERSION, its first language. Only its own layout is read here.
#include "sys/pe_version_resource.h"

#include <cstddef>
#include <string_view>

#include "sys/little_endian.h"
#include "sys/pe_resources.h"

namespace nox::sys {
namespace {

constexpr std::uint32_t kVersionInfoId = 1;  // VS_VERSION_INFO
constexpr std::u16string_view kVersionKey = u"VS_VERSION_INFO";
constexpr std::size_t kFixedInfoOffset = 40;  // after the three words and the key, aligned to 4
constexpr std::size_t kFixedInfoSize = 52;

std::uint16_t U16(std::span<const std::uint8_t> block, std::size_t at) { return ReadLe16(block.data() + at); }

std::uint32_t U32(std::span<const std::uint8_t> block, std::size_t at) { return ReadLe32(block.data() + at); }

std::optional<std::uint64_t> ParseVersionInfo(std::span<const std::uint8_t> block) {
  if (block.size() < kFixedInfoOffset + kFixedInfoSize) return std::nullopt;
  if (U16(block, 0) < kFixedInfoOffset + kFixedInfoSize || U16(block, 2) < kFixedInfoSize) return std::nullopt;
  for (std::size_t i = 0; i <= kVersionKey.size(); ++i) {
    const char16_t expected = i < kVersionKey.size() ? kVersionKey[i] : u'\0';
    if (U16(block, 6 + 2 * i) != expected) return std::nullopt;
  }
  if (U32(block, kFixedInfoOffset) != kFixedFileInfoSignature) return std::nullopt;
  const std::uint64_t high = U32(block, kFixedInfoOffset + 8);
  const std::uint64_t low = U32(block, kFixedInfoOffset + 12);
  return high << 32 | low;
}

}  // namespace

std::optional<std::uint64_t> ParsePeFileVersion(std::span<const std::uint8_t> image) {
  const auto tree = PeResourceTree::Open(image);
  if (!tree) return std::nullopt;
  const auto type = tree->FindId(tree->root(), kRtVersion);
  if (!type) return std::nullopt;
  const auto names = tree->Subdirectory(tree->root(), *type);
  if (!names) return std::nullopt;
  const auto name = tree->FindId(*names, kVersionInfoId);
  if (!name) return std::nullopt;
  const auto languages = tree->Subdirectory(*names, *name);
  if (!languages || languages->size() == 0) return std::nullopt;
  const auto language = tree->Entry(*languages, 0);
  if (!language) return std::nullopt;
  const auto data = tree->DataEntry(*language);
  if (!data) return std::nullopt;
  const auto block = tree->Bytes(*data);
  if (!block) return std::nullopt;
  return ParseVersionInfo(*block);
}

}  // namespace nox::sys
