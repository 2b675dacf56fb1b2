// A drive map for one test: folders made for each letter, NOXWATCH_DRIVES pointing at them,
// and the environment's own map put back afterwards.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sys/posix/drive_map.h"

namespace nox::test {

class ScopedDriveMap {
 public:
  ScopedDriveMap() {
    if (const char* saved = getenv("NOXWATCH_DRIVES")) saved_ = saved;
    std::string pattern = (std::filesystem::temp_directory_path() / "noxdrives-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) base_ = pattern;
  }
  ~ScopedDriveMap() {
    if (saved_) setenv("NOXWATCH_DRIVES", saved_->c_str(), 1);
    else unsetenv("NOXWATCH_DRIVES");
    sys::posix::ReloadDriveMap();
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  ScopedDriveMap(const ScopedDriveMap&) = delete;
  ScopedDriveMap& operator=(const ScopedDriveMap&) = delete;

  // Maps each (letter, type name) to a folder of its own, e.g. {{'E', "removable"}}.
  void Map(const std::vector<std::pair<char, std::string>>& drives) {
    std::string spec;
    for (const auto& [letter, type] : drives) {
      const std::filesystem::path folder = base_ / std::string(1, letter);
      std::filesystem::create_directories(folder);
      if (!spec.empty()) spec += ';';
      spec += std::string(1, letter) + "=" + type + ":" + folder.string();
    }
    setenv("NOXWATCH_DRIVES", spec.c_str(), 1);
    sys::posix::ReloadDriveMap();
  }

  const std::filesystem::path& base() const { return base_; }

 private:
  std::optional<std::string> saved_;
  std::filesystem::path base_;
};

}  // namespace nox::test
