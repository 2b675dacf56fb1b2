#include "detect/md5_crc32.h"

#include "detect/crc32.h"
#include "detect/crc32_folding.h"

namespace nox {
namespace {

#if defined(__x86_64__) || defined(__i386__)
NOX_CRC_FOLDING std::uint32_t FoldWhileHashing(Md5& md5, const std::uint8_t* p, std::size_t size) {
  using namespace crc32_folding;
  if (size < 64) {
    md5.Update(p, size);
    return UpdateCrc32Table(0, p, size);
  }
  Lanes lanes = Begin(0, p);
  md5.UpdateBlocks(p, 1, [](int) {});
  for (p += 64, size -= 64; size >= 64; p += 64, size -= 64) {
    md5.UpdateBlocks(p, 1, [&lanes, p](int round) { FoldBlockPart(lanes, round, p); });
  }
  md5.Update(p, size);
  return Finish(lanes, p, size);
}
#endif

}  // namespace

void Md5AndCrc32(const void* data, std::size_t size, Md5Digest* digest, std::uint32_t* crc) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  Md5 md5;
#if defined(__x86_64__) || defined(__i386__)
  static const bool folding = FoldingCrc32() != nullptr;
  if (folding) {
    *crc = FoldWhileHashing(md5, bytes, size);
    *digest = md5.Finish();
    return;
  }
#endif
  md5.Update(bytes, size);
  *crc = UpdateCrc32(0, bytes, size);
  *digest = md5.Finish();
}

}  // namespace nox
