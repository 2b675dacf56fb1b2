// Feeds arbitrary file contents to the PE resource walker and the folder-icon check: every
// entry of every level is visited and every data entry read, which must end without reading
// outside the buffer or looping, whatever the offsets, counts and RVAs say. The harness
// carries the program's reference icons, so that the comparison runs on what it finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "detect/folder_icon.h"
#include "sys/pe_resources.h"

namespace {

std::size_t Visit(const nox::sys::PeResourceTree& tree, const nox::sys::PeResourceDirectory& dir) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < dir.size(); ++i) {
    const auto entry = tree.Entry(dir, i);
    if (!entry) break;
    if (const auto sub = tree.Subdirectory(dir, *entry)) {
      if (sub->level() != dir.level() + 1) std::abort();
      bytes += Visit(tree, *sub);
    } else if (const auto data = tree.DataEntry(*entry)) {
      if (const auto span = tree.Bytes(*data)) {
        for (std::uint8_t b : *span) bytes += b;
      }
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const nox::FolderIconMatcher matcher = [] {
    nox::FolderIconMatcher m;
    m.LoadIcons();
    return m;
  }();
  const std::span<const std::uint8_t> file(data, size);
  if (const auto tree = nox::sys::PeResourceTree::Open(file)) {
    volatile std::size_t sink = Visit(*tree, tree->root());
    (void)sink;
    tree->FindFirstOfType(nox::sys::kRtVersion);
  }
  bool flagged = false;
  // Only that it survives the file matters here, not what it finds.
  static_cast<void>(nox::IconCheck(matcher, L"E:\\folder.exe", file, flagged));
  return 0;
}
