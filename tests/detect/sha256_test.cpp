// SHA-256 against the standard test vectors, whole and fed in pieces of every size that
// crosses a block boundary differently.
#include "detect/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace nox {
namespace {

std::string Hex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

const Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 56 bytes: the padding's length no longer fits the block, which needs a second one.
    {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, TheStandardVectorsInOneCall) {
  for (const Vector& v : kVectors) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(v.message.data());
    EXPECT_EQ(Hex(Sha256Of({bytes, v.message.size()})), v.digest) << v.name;
  }
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheSameDigestAndTheObjectStartsAfresh) {
  Sha256 hash;
  for (const Vector& v : kVectors) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{55}, std::size_t{63}, std::size_t{64},
                                    std::size_t{65}, std::size_t{1000}}) {
      for (std::size_t at = 0; at < v.message.size(); at += piece) {
        hash.Update(v.message.data() + at, std::min(piece, v.message.size() - at));
      }
      EXPECT_EQ(Hex(hash.Finish()), v.digest) << v.name << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace nox
