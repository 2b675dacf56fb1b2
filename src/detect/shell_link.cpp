// The shell-link reader: the header, the target's ID list, the link information, the string
// data and the extra-data blocks, each found by the sizes and offsets the file gives and each
// checked against the bytes before it is read.
#include "detect/shell_link.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "sys/codepage.h"
#include "sys/little_endian.h"
#include "sys/registry_string.h"

namespace nox {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kHeaderSize = 0x4C;
// 00021401-0000-0000-C000-000000000046, as stored.
constexpr std::uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// My Computer, 20D04FE0-3AEA-1069-A2D8-08002B30309D, as stored: the root of drive paths.
constexpr std::uint8_t kMyComputerClsid[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                               0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

// LinkFlags.
constexpr std::uint32_t kHasLinkTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;

// LinkInfoFlags.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;
constexpr std::uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr std::uint32_t kLinkInfoHeaderSizeWithUnicode = 0x24;
constexpr std::uint32_t kNetworkLinkSize = 0x14;  // CommonNetworkRelativeLink without Unicode offsets

// Extra-data blocks: both carry a 260-byte code-page path and a 520-byte Unicode one.
constexpr std::uint32_t kEnvironmentVariableBlock = 0xA0000001;
constexpr std::uint32_t kIconEnvironmentBlock = 0xA0000007;
constexpr std::size_t kEnvironmentBlockSize = 0x314;
constexpr std::size_t kAnsiPathSize = 260;

// ID-list items.
constexpr std::uint8_t kRootFolderItem = 0x1F;
constexpr std::uint8_t kVolumeItem = 0x20;     // class type with bits 0x70 kept
constexpr std::uint8_t kFileEntryItem = 0x30;  // class type with bits 0x70 kept
constexpr std::uint8_t kFileEntryUnicode = 0x04;
constexpr std::size_t kFileEntryNameOffset = 14;
constexpr std::uint32_t kFileEntryExtension = 0xBEEF0004;

// The `size` bytes at `offset` of `bytes`; false when they run past its end.
bool Slice(Bytes bytes, std::size_t offset, std::size_t size, Bytes* out) {
  if (offset > bytes.size() || size > bytes.size() - offset) return false;
  *out = bytes.subspan(offset, size);
  return true;
}

// Text up to its first zero character: UTF-16LE, or the system code page.
std::wstring Text(Bytes bytes, bool unicode) {
  if (unicode) return sys::DecodeRegistryString(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return sys::AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), end - bytes.begin()));
}

// The zero-terminated string at `offset` of `bytes`; false when it has no terminator there.
bool ZeroTerminated(Bytes bytes, std::size_t offset, bool unicode, std::wstring* text) {
  const std::size_t unit = unicode ? 2 : 1;
  for (std::size_t at = offset; at <= bytes.size() && bytes.size() - at >= unit; at += unit) {
    if (bytes[at] == 0 && bytes[at + unit - 1] == 0) {
      *text = Text(bytes.subspan(offset, at - offset), unicode);
      return true;
    }
  }
  return false;
}

// As ZeroTerminated, for an offset field where 0 means that the string is absent.
bool OptionalText(Bytes bytes, std::uint32_t offset, bool unicode, std::wstring* text) {
  return offset == 0 || ZeroTerminated(bytes, offset, unicode, text);
}

// A file entry's long name, from the extension block whose offset its last two bytes give.
std::wstring LongName(Bytes item) {
  Bytes block;
  const std::size_t at = ReadLe16(&item[item.size() - 2]);
  if (at < kFileEntryNameOffset || !Slice(item, at, 8, &block) || ReadLe32(&block[4]) != kFileEntryExtension ||
      !Slice(item, at, ReadLe16(&block[0]), &block)) {
    return {};
  }
  // Each version of the block added fields before the name; versions before 3 have none.
  const unsigned version = ReadLe16(&block[2]);
  const std::size_t name_at = 20 + (version >= 7 ? 18 : 0) + (version >= 8 ? 4 : 0) + (version >= 9 ? 4 : 0);
  std::wstring name;
  if (version < 3 || !ZeroTerminated(block, name_at, true, &name)) return {};
  return name;
}

// Adds one ID-list item to the drive path built so far; false when the item is not a step of
// one (the root My Computer item first, or none; a drive; then folders and files).
bool AppendItem(Bytes item, bool* root_seen, std::wstring* path) {
  if (item.size() < 3) return false;
  const std::uint8_t type = item[2];
  if (type == kRootFolderItem) {
    Bytes clsid;
    if (*root_seen || !path->empty() || !Slice(item, 4, 16, &clsid)) return false;
    *root_seen = std::equal(clsid.begin(), clsid.end(), kMyComputerClsid);
    return *root_seen;
  }
  std::wstring name;
  if ((type & 0x70) == kVolumeItem) {
    if (!path->empty() || !ZeroTerminated(item, 3, false, &name)) return false;
    if (name.size() < 2 || name[1] != L':') return false;
    *path = name.back() == L'\\' ? name : name + L'\\';
    return true;
  }
  if ((type & 0x70) != kFileEntryItem || path->empty()) return false;
  name = LongName(item);
  if (name.empty() && !ZeroTerminated(item, kFileEntryNameOffset, (type & kFileEntryUnicode) != 0, &name)) return false;
  if (name.empty()) return false;
  if (path->back() != L'\\') *path += L'\\';
  *path += name;
  return true;
}

// Walks the items of an ID list (the list without its size field) up to its terminal item;
// false when an item runs past the list. *path is set when the items name a drive path.
bool ReadIdList(Bytes list, std::wstring* path) {
  std::wstring built;
  bool root_seen = false;
  bool is_path = true;
  Bytes item;
  for (std::size_t at = 0;; at += item.size()) {
    if (!Slice(list, at, 2, &item)) return false;
    const std::size_t size = ReadLe16(item.data());
    if (size == 0) break;
    if (size < 2 || !Slice(list, at, size, &item)) return false;
    is_path = is_path && AppendItem(item, &root_seen, &built);
  }
  if (is_path) *path = std::move(built);
  return true;
}

// The link information (the whole structure, its size field first): local and network paths.
bool ReadLinkInfo(Bytes info, ShellLink* link) {
  if (info.size() < kLinkInfoHeaderSize) return false;
  const std::uint32_t header_size = ReadLe32(&info[4]);
  const std::uint32_t flags = ReadLe32(&info[8]);
  if (header_size < kLinkInfoHeaderSize || header_size > info.size()) return false;
  const bool has_unicode = header_size >= kLinkInfoHeaderSizeWithUnicode;

  std::wstring suffix;
  if (!OptionalText(info, ReadLe32(&info[0x18]), false, &suffix) ||
      (has_unicode && !OptionalText(info, ReadLe32(&info[0x20]), true, &suffix))) {
    return false;
  }
  if (flags & kVolumeIdAndLocalBasePath) {
    std::wstring base;
    if (!OptionalText(info, ReadLe32(&info[0x10]), false, &base) ||
        (has_unicode && !OptionalText(info, ReadLe32(&info[0x1C]), true, &base))) {
      return false;
    }
    if (!base.empty()) link->local_path = base + suffix;
  }
  if (flags & kCommonNetworkRelativeLinkAndPathSuffix) {
    Bytes network;
    const std::size_t at = ReadLe32(&info[0x14]);
    if (!Slice(info, at, 4, &network) || !Slice(info, at, ReadLe32(network.data()), &network) ||
        network.size() < kNetworkLinkSize) {
      return false;
    }
    const std::uint32_t name_offset = ReadLe32(&network[8]);
    std::wstring name;
    if (!OptionalText(network, name_offset, false, &name)) return false;
    // A name offset past the fixed fields leaves room for the Unicode offsets.
    if (name_offset > kNetworkLinkSize &&
        (network.size() < kNetworkLinkSize + 8 || !OptionalText(network, ReadLe32(&network[0x14]), true, &name))) {
      return false;
    }
    if (!name.empty() && !suffix.empty() && name.back() != L'\\') name += L'\\';
    if (!name.empty()) link->network_path = name + suffix;
  }
  return true;
}

// The extra-data blocks up to the terminal block (or the end of the data).
bool ReadExtraData(Bytes rest, ShellLink* link) {
  Bytes block;
  for (std::size_t at = 0; at < rest.size(); at += block.size()) {
    if (!Slice(rest, at, 4, &block)) return false;
    const std::size_t size = ReadLe32(block.data());
    if (size < 4) return true;
    if (size < 8 || !Slice(rest, at, size, &block)) return false;
    const std::uint32_t signature = ReadLe32(&block[4]);
    if (signature != kEnvironmentVariableBlock && signature != kIconEnvironmentBlock) continue;
    if (size < kEnvironmentBlockSize) return false;
    std::wstring& path = signature == kEnvironmentVariableBlock ? link->environment_target : link->environment_icon;
    path = Text(block.subspan(8 + kAnsiPathSize, 2 * kAnsiPathSize), true);
    if (path.empty()) path = Text(block.subspan(8, kAnsiPathSize), false);
  }
  return true;
}

}  // namespace

std::wstring ShellLink::Target() const {
  for (const std::wstring* path : {&local_path, &environment_target, &id_list_path, &network_path, &relative_path}) {
    if (!path->empty()) return *path;
  }
  return {};
}

bool LooksLikeShellLink(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kHeaderSize && ReadLe32(bytes.data()) == kHeaderSize &&
         std::equal(std::begin(kLinkClsid), std::end(kLinkClsid), bytes.begin() + 4);
}

Status ReadShellLink(std::span<const std::uint8_t> bytes, ShellLink* link) {
  bytes = bytes.first(std::min(bytes.size(), kLargestShellLink));
  if (!LooksLikeShellLink(bytes)) return kFail;
  *link = ShellLink{};
  const std::uint32_t flags = link->link_flags = ReadLe32(&bytes[0x14]);
  link->file_attributes = ReadLe32(&bytes[0x18]);
  std::size_t at = kHeaderSize;

  Bytes part;
  if (flags & kHasLinkTargetIdList) {
    if (!Slice(bytes, at, 2, &part) || !Slice(bytes, at + 2, ReadLe16(part.data()), &part) ||
        !ReadIdList(part, &link->id_list_path)) {
      return kFail;
    }
    at += 2 + part.size();
  }
  if (flags & kHasLinkInfo) {
    if (!Slice(bytes, at, 4, &part) || !Slice(bytes, at, ReadLe32(part.data()), &part)) return kFail;
    // The flag tells the shell to ignore the information; the structure is there all the same.
    if (!(flags & kForceNoLinkInfo) && !ReadLinkInfo(part, link)) return kFail;
    at += part.size();
  }
  const bool unicode = (flags & kIsUnicode) != 0;
  const std::pair<std::uint32_t, std::wstring*> strings[] = {
      {kHasName, &link->name},
      {kHasRelativePath, &link->relative_path},
      {kHasWorkingDir, &link->working_folder},
      {kHasArguments, &link->arguments},
      {kHasIconLocation, &link->icon_location},
  };
  for (const auto& [flag, text] : strings) {
    if (!(flags & flag)) continue;
    // A count of characters: two bytes each when Unicode.
    if (!Slice(bytes, at, 2, &part) || !Slice(bytes, at + 2, ReadLe16(part.data()) * (unicode ? 2u : 1u), &part)) {
      return kFail;
    }
    *text = Text(part, unicode);
    at += 2 + part.size();
  }
  return ReadExtraData(bytes.subspan(at), link) ? kOk : kFail;
}

}  // namespace nox
