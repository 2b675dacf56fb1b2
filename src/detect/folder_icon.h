// The fake-folder icon heuristic: worms copy themselves into executables that wear a folder's
// icon, so that the user opens them by double-clicking what looks like a folder. A file
// matches when an image of its first icon group, with 256 or more colours, is nearly equal
// byte for byte to one of the program's reference folder icons of the same size and width.
//
// The reference icons are two resources of type "BINARYTYPE": 215, a table, and 214, the
// images it indexes (each in the RT_ICON form: BITMAPINFOHEADER, palette, colour bitmap,
// mask). Table layout, little-endian: a record count (4 bytes), 12 reserved bytes, then one
// 32-byte record per image: number (4), width (1), second dimension (1), reserved (2), image
// size (4), image offset in resource 214 (4), label (16, GBK, zero-terminated).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sys/status.h"

namespace nox {

class FolderIconMatcher {
 public:
  // Finds the table and then the images among the program's resources; stops at the first
  // that is missing or empty, and the matcher then matches nothing.
  void LoadIcons();
  // Uses another table and image set; both must outlive the matcher.
  void UseIcons(std::span<const std::uint8_t> table, std::span<const std::uint8_t> images);
  // Forgets the resources (the controller's shutdown).
  void Release();
  bool loaded() const { return !table_.empty() && !images_.empty(); }

  // True when the first icon group of the PE image in `file` holds a 256-colour (or deeper)
  // image that matches a reference image. A malformed or truncated image answers false.
  bool HasFolderIcon(std::span<const std::uint8_t> file) const;
  // True when `icon`, of group-entry width `width`, matches a reference image: same size and
  // width, and more than 90 % of its bytes within 30 of the reference's.
  bool MatchesReference(std::span<const std::uint8_t> icon, std::uint8_t width) const;

 private:
  std::span<const std::uint8_t> table_;
  std::span<const std::uint8_t> images_;
};

// True for the files allowed to carry a folder icon: the Remote Desktop client (a path that
// contains "mstsc.exe", exact case), and libraries and control-panel items (".dll" and ".cpl"
// in any case, from the last dot of the path unless that dot begins the path).
bool IsIconExempt(std::wstring_view path);

// The file check's last step for unidentified PE images: sets `heuristic_match` when the
// file wears a folder icon and is not exempt, and leaves it as it was otherwise. The walk is
// bounded throughout, so no file can make it fault. Always kOk.
Status IconCheck(const FolderIconMatcher& matcher, std::wstring_view path, std::span<const std::uint8_t> file,
                 bool& heuristic_match);

}  // namespace nox
