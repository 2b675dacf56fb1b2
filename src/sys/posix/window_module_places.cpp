#include "sys/posix/window_module_places.h"

namespace nox::sys::posix {

std::vector<std::string> WindowModulePlaces(std::string_view program_folder) {
  const std::string folder(program_folder);
  return {folder + "/" + kWindowModuleName, folder + "/../lib/noxwatch/" + kWindowModuleName};
}

}  // namespace nox::sys::posix
