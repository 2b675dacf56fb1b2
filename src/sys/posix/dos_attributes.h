// Where DOS attributes live on Linux: the FAT driver's own attribute byte, the attribute
// word ntfs-3g and ntfs3 expose, and elsewhere the user.DOSATTRIB extended attribute that
// Wine and Samba use. The directory and link bits come from the inode, never from a store.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sys/status.h"

namespace nox::sys::posix {

// The bits a store keeps: read-only, hidden, system, archive.
inline constexpr std::uint32_t kStoredBits = 0x1 | 0x2 | 0x4 | 0x20;

enum class AttributeStore { kFatIoctl, kNtfsWord, kDosAttrib };

// The store of the file system that holds `host_path`, whose lstat is `status`.
AttributeStore StoreOfHost(const std::string& host_path, const struct stat& status);

// The attributes Windows would report for the file at `host_path`, whose lstat is `status`.
std::uint32_t AttributesOfHost(const std::string& host_path, const struct stat& status);
// The same with the store already known: a folder listing asks once for all of its entries,
// which lie on the folder's own volume.
std::uint32_t AttributesOfHost(const std::string& host_path, const struct stat& status, AttributeStore store);
// The same for the entry `name` of the open folder `dir_fd`, whose host path is `host_path`:
// the attribute is read relative to the folder where the kernel can.
std::uint32_t AttributesOfEntry(int dir_fd, const char* name, const std::string& host_path, const struct stat& status,
                                AttributeStore store);
// The attributes of the file or folder open as `fd`, whose fstat is `status`.
std::uint32_t AttributesOfOpenFile(int fd, const struct stat& status);
// Stores the read-only, hidden, system and archive bits of `attributes` on the file or folder
// open as `fd` (never a link: changes act on the object opened); read-only also clears (or
// restores) the owner's write permission of files.
Status SetAttributesOfOpenFile(int fd, const struct stat& status, std::uint32_t attributes);

// The text form of user.DOSATTRIB: "0x6", optionally followed by a NUL and Samba's binary
// part. Nothing when the value is not in that form.
std::optional<std::uint32_t> ParseDosAttrib(const char* data, std::size_t size);
std::string FormatDosAttrib(std::uint32_t bits);

}  // namespace nox::sys::posix
