#include "detect/pe_in_memory.h"

#include <cstddef>

#include "sys/little_endian.h"

namespace nox {
namespace {

constexpr std::size_t kMinimumSize = 100;
constexpr std::size_t kLfanewOffset = 60;

}  // namespace

bool IsPeInMemory(std::span<const std::uint8_t> content) {
  if (content.size() < kMinimumSize || content[0] != 'M' || content[1] != 'Z') return false;
  const std::uint8_t* at = content.data() + kLfanewOffset;
  const auto lfanew = static_cast<std::int32_t>(ReadLe32(at));
  if (lfanew <= 0) return false;
  const auto offset = static_cast<std::size_t>(lfanew);
  if (offset > content.size() || content.size() - offset < 4) return false;
  const std::uint8_t* signature = content.data() + offset;
  return signature[0] == 'P' && signature[1] == 'E' && signature[2] == 0 && signature[3] == 0;
}

}  // namespace nox
