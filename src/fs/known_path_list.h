// The known-bad paths that every quick scan deletes: files and folders that known worms
// install, carried scrambled in resource TEXTTYPE 216, with machine folders written as
// %macros%. Loaded once before the scan worker starts and only read afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sys/status.h"

namespace nox {

class KnownPathList {
 public:
  // Loads resource 216 and keeps its drive-rooted paths. kFail when the resource is missing,
  // empty or damaged, or holds no entry: the program is then damaged and must not scan. A
  // list whose entries do not expand on this machine (no Windows installation) loads empty.
  Status Load();
  // The same from resource bytes of another source.
  Status LoadFrom(std::span<const std::uint8_t> resource);

  // The accepted paths, expanded, in resource order (duplicates kept).
  const std::vector<std::wstring>& paths() const { return paths_; }

 private:
  std::vector<std::wstring> paths_;
};

}  // namespace nox
