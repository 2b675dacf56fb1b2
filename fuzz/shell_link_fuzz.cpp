// Shell links on a drive are written by whoever infected it: any bytes are either refused or
// give a link that begins as a link must, whose flags are the header's, and whose target is
// the first path it holds; asking for the target never throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "detect/shell_link.h"
#include "sys/little_endian.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nox::ShellLink link;
  if (nox::Failed(nox::ReadShellLink({data, size}, &link))) return 0;
  if (!nox::LooksLikeShellLink({data, size}) || link.link_flags != nox::ReadLe32(data + 0x14)) std::abort();
  std::wstring target;
  try {
    target = link.Target();
  } catch (...) {
    std::abort();
  }
  std::wstring first;
  for (const std::wstring* path : {&link.local_path, &link.environment_target, &link.id_list_path, &link.network_path,
                                   &link.relative_path}) {
    if (first.empty()) first = *path;
  }
  if (target != first) std::abort();
  return 0;
}
