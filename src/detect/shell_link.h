// The shell-link (.lnk) reader: the public binary format of Windows shortcuts, read from bytes
// a drive holds. Every size and offset is checked against the data; anything that does not
// hold together is not a shell link, whatever the file's name. Strings stored in the system's
// code page are converted with it; Unicode strings are read as UTF-16LE.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sys/status.h"

namespace nox {

// The most a link's bytes are read to: real links are a few kilobytes; a larger file is no
// shortcut a user made, and is read no further than this.
inline constexpr std::size_t kLargestShellLink = 1 << 20;

struct ShellLink {
  std::uint32_t link_flags = 0;
  std::uint32_t file_attributes = 0;  // of the target, as stored in the header
  // From the target's ID list, when its items name a file-system path (a drive, then folders
  // and files by their long or short names); empty otherwise.
  std::wstring id_list_path;
  // From the link information: the local base path with the common path suffix appended, and
  // the network share's name with the suffix appended. The Unicode forms win when present.
  std::wstring local_path;
  std::wstring network_path;
  // The string data, in the format's order.
  std::wstring name;
  std::wstring relative_path;
  std::wstring working_folder;
  std::wstring arguments;
  std::wstring icon_location;
  // The extra-data blocks: an environment-variable target and icon path (unexpanded, such as
  // "%windir%\system32\cmd.exe").
  std::wstring environment_target;
  std::wstring environment_icon;

  // The target the link starts, the first that is set of: the local path, the
  // environment-variable target, the ID list's path, the network path, the relative path.
  std::wstring Target() const;
};

// True when `bytes` begin as a shell link does: a header of 76 bytes with the shell link's
// class id. Cheap, for deciding whether a file is worth reading whole.
bool LooksLikeShellLink(std::span<const std::uint8_t> bytes);

// Reads the link in `bytes` (at most kLargestShellLink of them are looked at). kOk with
// `*link` filled; kFail, with `*link` unspecified, when the bytes are not a well-formed link:
// a wrong header size or class id, or any structure that runs past the data or its own size.
Status ReadShellLink(std::span<const std::uint8_t> bytes, ShellLink* link);

}  // namespace nox
