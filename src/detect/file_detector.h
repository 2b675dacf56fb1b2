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

// What the content checks found in an executable (see FileDetector::ExamineContent).
struct ContentFindings {
  bool induc = false;
  bool folder_icon = false;
};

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

  // The content checks of an executable: the Induc test and the costly folder-icon
  // comparison. They depend on the file's path and content alone, so that any thread may run
  // them ahead of the verdict while the walk goes on.
  ContentFindings ExamineContent(std::wstring_view path, std::span<const std::uint8_t> content) const;
  // The kind of threat a file with these fingerprints and findings is, tested cheapest first:
  // the CRC-32 set and the MD5 list (both only where the MD5 could be computed), then for an
  // executable the Induc test and last the folder-icon comparison. None for a harmless file.
  // Reads the CRC set and the MD5 list as they stand now, which removals grow: it belongs to
  // the thread that removes.
  std::optional<ThreatKind> Verdict(const Fingerprints& prints, bool executable, const ContentFindings& findings) const;

 private:
  std::vector<std::uint32_t> crc_set_;
  FolderIconMatcher icons_;
  KnownBadMd5List md5_list_;
};

}  // namespace nox
