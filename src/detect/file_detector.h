// The verdict on a file's content: the CRC-32 signature set (loaded from resource TEXTTYPE 213
// and grown by removals of autorun files, so that copies of the same file are known-bad from
// then on), the built-in MD5 list, the Induc test and the folder-icon heuristic.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "detect/fingerprints.h"
#include "detect/folder_icon.h"
#include "detect/known_bad_md5.h"
#include "detect/threat_kind.h"
#include "sys/status.h"

namespace nox {

class FileDetector {
 public:
  // Loads the CRC set from resource 213. kFail when the resource is missing or empty (the set
  // then starts empty) or one of its groups reads as 0 (the values before it are kept).
  Status Load();

  // The CRC-32 set, kept sorted ascending for binary search. Touched on the worker thread only.
  bool ContainsCrc(std::uint32_t crc) const;
  // Adds `crc` unless the set holds it already.
  void AddCrc(std::uint32_t crc);
  const std::vector<std::uint32_t>& crc_set() const { return crc_set_; }

  // The folder-icon heuristic's reference icons, from the program's resources; held until the
  // controller shuts down.
  void LoadFolderIcons() { icons_.LoadIcons(); }
  void ReleaseFolderIcons() { icons_.Release(); }
  // One more known-bad MD5 text for the rest of the run (see KnownBadMd5List::Add).
  void AddKnownBadMd5(std::wstring_view md5) { md5_list_.Add(md5); }

  // The kind of threat the file at `path` with `content` is, tested cheapest first: the CRC-32
  // set and the MD5 list (both only where the MD5 could be computed), then for an executable
  // the Induc test and last the costly folder-icon comparison. None for a harmless file.
  std::optional<ThreatKind> Examine(std::wstring_view path, std::span<const std::uint8_t> content,
                                    const Fingerprints& prints, bool executable) const;

 private:
  std::vector<std::uint32_t> crc_set_;
  FolderIconMatcher icons_;
  KnownBadMd5List md5_list_;
};

}  // namespace nox
