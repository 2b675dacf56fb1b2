// The disk identity number: the sum over the identity words, and the platform read behind it.
#include "repair/disk_identity.h"

#include <cstdint>

namespace nox {
namespace {

std::uint32_t SumOfWords(const sys::AtaIdentity& words, std::size_t first, std::size_t last) {
  std::uint32_t sum = 0;
  for (std::size_t i = first; i <= last; ++i) sum += words[i];
  return sum;
}

}  // namespace

std::wstring DiskIdentityText(const sys::AtaIdentity& words) {
  const std::uint32_t high = static_cast<std::uint32_t>(words[1]) + words[3] + words[6] + words[21];
  const std::uint32_t value = (high << 16) + SumOfWords(words, 10, 19) + SumOfWords(words, 23, 26) +
                              SumOfWords(words, 27, 46);
  return std::to_wstring(static_cast<std::int32_t>(value));
}

std::wstring GetDiskIdentityNumber() {
  sys::AtaIdentity words{};
  if (Failed(sys::ReadAtaIdentity(&words))) return {};
  return DiskIdentityText(words);
}

}  // namespace nox
