// MD5 and CRC-32 fingerprints: the published vectors, pieces across block boundaries checked
// against whole messages and a bit-at-a-time CRC, the size limits and the result conventions.
#include "detect/fingerprints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "detect/crc32.h"
#include "detect/md5.h"
#include "detect/md5_crc32.h"
#include "support/temp_folder.h"
#include "sys/fault.h"

namespace nox {
namespace {

using test::TempFolder;
using test::WriteTestFile;

std::wstring Widen(const char* text) { return std::wstring(text, text + std::strlen(text)); }

std::string HexOf(const Md5Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}

// Deterministic bytes that are not periodic over a block.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

// The CRC one bit at a time, straight from the polynomial: the oracle for the table form.
std::uint32_t BitwiseCrc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t r = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    r ^= p[i];
    for (int k = 0; k < 8; ++k) r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1u)));
  }
  return ~r;
}

struct Md5Vector {
  const char* message;
  const char* digest;
};

// The test suite of RFC 1321.
const Md5Vector kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Text, Rfc1321SuiteThroughBufferAndString) {
  for (const auto& v : kRfc1321Suite) {
    SCOPED_TRACE(v.message);
    std::wstring text;
    ASSERT_TRUE(Md5TextOfBuffer(v.message, static_cast<std::uint32_t>(std::strlen(v.message)), &text,
                                kFingerprintLimit, 0));
    EXPECT_EQ(std::wstring(text), Widen(v.digest));
    EXPECT_EQ(Md5TextOfString(v.message, 32), v.digest);
  }
}

TEST(Md5Text, StringWidthSixteenIsTheMiddleOfTheText) {
  EXPECT_EQ(Md5TextOfString("abc", 16), "3cd24fb0d6963f7d");
  EXPECT_EQ(Md5TextOfString("abc", 0), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5TextOfString(nullptr, 32), "d41d8cd98f00b204e9800998ecf8427e");
}

// Every split of messages around the 55/56/64-byte padding edges must give the whole digest.
TEST(Md5Digest, PiecesGiveTheDigestOfTheWhole) {
  const std::vector<std::uint8_t> data = Pattern(200);
  for (std::size_t size : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 200u}) {
    Md5 whole;
    whole.Update(data.data(), size);
    const Md5Digest expected = whole.Finish();
    for (std::size_t a = 0; a <= size; a += 7) {
      for (std::size_t b = a; b <= size; b += 13) {
        Md5 parts;
        parts.Update(data.data(), a);
        parts.Update(data.data() + a, b - a);
        parts.Update(data.data() + b, size - b);
        ASSERT_EQ(HexOf(parts.Finish()), HexOf(expected)) << size << " split at " << a << "," << b;
      }
    }
  }
}

TEST(Md5Digest, FinishStartsAFreshMessage) {
  Md5 md5;
  md5.Update("junk", 4);
  md5.Finish();
  md5.Update("abc", 3);
  EXPECT_EQ(HexOf(md5.Finish()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Text, BufferLimitIsInclusiveAndSixtyFourBitsWide) {
  const std::vector<std::uint8_t> big(kFingerprintLimit + 1, 0x5A);
  struct Case {
    std::uint32_t length, low, high;
    bool accepted;
  };
  const Case cases[] = {
      {kFingerprintLimit, kFingerprintLimit, 0, true},
      {kFingerprintLimit + 1, kFingerprintLimit, 0, false},
      {kFingerprintLimit + 1, 0, 0, true},  // 0 is no limit
      {kFingerprintLimit + 1, 0, 1, true},  // the high half makes the limit 4 GiB
      {2, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " limit " << c.high << ":" << c.low);
    std::wstring text;
    EXPECT_EQ(Md5TextOfBuffer(big.data(), c.length, &text, c.low, c.high), c.accepted);
    EXPECT_EQ(!text.empty(), c.accepted);
  }
}

TEST(Md5Text, EmptyBufferHashesAndNullIsRefused) {
  const std::uint8_t byte = 0;
  std::wstring text;
  ASSERT_TRUE(Md5TextOfBuffer(&byte, 0, &text, 0, 0));
  EXPECT_EQ(std::wstring(text), L"d41d8cd98f00b204e9800998ecf8427e");

  // A refused call leaves the caller's text alone.
  std::wstring untouched = L"caller";
  EXPECT_FALSE(Md5TextOfBuffer(nullptr, 3, &untouched, 0, 0));
  EXPECT_EQ(untouched, L"caller");
  // Each text is the caller's own: a later call does not change an earlier result.
  EXPECT_EQ(text, L"d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Crc32, CheckValueNullAndContinuation) {
  const auto* digits = reinterpret_cast<const std::uint8_t*>("123456789");
  EXPECT_EQ(Crc32(0, digits, 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(0x1234u, nullptr, 9), 0u);
  EXPECT_EQ(Crc32(0x1234u, digits, 0), 0x1234u);
  EXPECT_EQ(Crc32(0x1234u, digits, -5), 0x1234u);
  EXPECT_EQ(Crc32(Crc32(0, digits, 4), digits + 4, 5), 0xCBF43926u);
}

// The eight-byte steps against the bitwise oracle, at every alignment and tail length.
TEST(Crc32, TableFormMatchesBitwiseAtEveryAlignment) {
  const std::vector<std::uint8_t> data = Pattern(300);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t size = 0; size + offset <= data.size(); size += (size < 40 ? 1 : 37)) {
      ASSERT_EQ(UpdateCrc32Table(0, data.data() + offset, size), BitwiseCrc32(data.data() + offset, size))
          << "offset " << offset << " size " << size;
    }
  }
}

// The folding form against the table form: every length up to 300 (the 64-byte main loop, the
// 16-byte steps and the table tail in every combination) at every offset within a lane, then
// large pieces at odd offsets, each continued from a CRC that is not 0, and the public entry
// point as the program calls it. Skipped on CPUs without carry-less multiplication.
TEST(Crc32, FoldingFormMatchesTableForm) {
  const Crc32Function folding = FoldingCrc32();
  if (folding == nullptr) GTEST_SKIP() << "this CPU has no carry-less multiplication";
  const std::vector<std::uint8_t> data = Pattern(3 * 1024 * 1024 + 64);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t size = 0; size <= 300; ++size) {
      const std::uint8_t* p = data.data() + offset * 977;
      ASSERT_EQ(folding(0, p, size), UpdateCrc32Table(0, p, size)) << "offset " << offset << " size " << size;
      ASSERT_EQ(folding(0x9E3779B9u, p, size), UpdateCrc32Table(0x9E3779B9u, p, size))
          << "offset " << offset << " size " << size;
    }
  }
  const std::size_t kLarge[] = {1025, 4096, 65'535, 1'000'003, 3 * 1024 * 1024 - 1};
  std::uint32_t start = 0;
  for (std::size_t size : kLarge) {
    for (std::size_t offset : {std::size_t{0}, std::size_t{7}, std::size_t{61}}) {
      const std::uint8_t* p = data.data() + offset;
      const std::uint32_t expected = UpdateCrc32Table(start, p, size);
      ASSERT_EQ(folding(start, p, size), expected) << "offset " << offset << " size " << size;
      ASSERT_EQ(UpdateCrc32(start, p, size), expected) << "offset " << offset << " size " << size;
      start = expected;
    }
  }
}

// One pass for both fingerprints against each on its own: every length up to 300 (no whole
// block, the first block only, the folded blocks, the tails) at offsets within a lane, then
// large pieces. Then the text form with its limit and null rules.
TEST(Md5AndCrc32, MatchesEachFingerprintOnItsOwn) {
  const std::vector<std::uint8_t> data = Pattern(3 * 1024 * 1024 + 64);
  auto expect_both = [](const std::uint8_t* p, std::size_t size) {
    Md5Digest digest{};
    std::uint32_t crc = 0;
    Md5AndCrc32(p, size, &digest, &crc);
    Md5 md5;
    md5.Update(p, size);
    ASSERT_EQ(digest, md5.Finish()) << "size " << size;
    ASSERT_EQ(crc, UpdateCrc32Table(0, p, size)) << "size " << size;
  };
  for (std::size_t offset = 0; offset < 16; offset += 5) {
    for (std::size_t size = 0; size <= 300; ++size) expect_both(data.data() + offset * 977, size);
  }
  for (std::size_t size : {std::size_t{1025}, std::size_t{65'535}, std::size_t{3 * 1024 * 1024 - 1}}) {
    expect_both(data.data() + 7, size);
  }

  struct Case {
    const std::uint8_t* data;
    std::uint32_t length;
    std::uint32_t limit;
  };
  const Case cases[] = {{data.data(), 5000, kFingerprintLimit}, {data.data(), 5000, 4999}, {data.data(), 0, 0},
                        {nullptr, 5000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " limit " << c.limit);
    std::wstring alone;
    const bool alone_ok = Md5TextOfBuffer(c.data, c.length, &alone, c.limit, 0);
    const std::wstring alone_text = alone_ok ? alone : L"";
    std::wstring text;
    std::uint32_t crc = 1;
    EXPECT_EQ(Md5TextAndCrc32OfBuffer(c.data, c.length, &text, &crc, c.limit, 0), alone_ok);
    EXPECT_EQ(crc, Crc32(0, c.data, static_cast<std::int32_t>(c.length)));
    if (alone_ok) {
      EXPECT_EQ(std::wstring(text), alone_text);
    }
  }
}

class FingerprintFileTest : public testing::Test {
 protected:
  std::wstring Make(const wchar_t* name, const std::string& content) {
    const std::wstring path = folder_ / name;
    EXPECT_TRUE(WriteTestFile(path, content));
    return path;
  }
  TempFolder folder_;
};

TEST_F(FingerprintFileTest, Crc32OfFileSizeRules) {
  const std::string under(kFingerprintLimit - 1, 'q');
  struct Case {
    const wchar_t* name;
    std::string content;
    bool ok;
  };
  const Case cases[] = {
      {L"digits.txt", "123456789", true},
      {L"empty.bin", "", false},
      {L"under.bin", under, true},
      {L"at_limit.bin", std::string(kFingerprintLimit, 'q'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.content.size() << " bytes");
    const std::wstring path = Make(c.name, c.content);
    std::uint32_t crc = 0xDEADBEEFu;
    const Status status = Crc32OfFile(path.c_str(), &crc);
    EXPECT_EQ(Succeeded(status), c.ok);
    if (c.ok) {
      EXPECT_EQ(crc, UpdateCrc32(0, c.content.data(), c.content.size()));
    } else {
      EXPECT_EQ(crc, 0xDEADBEEFu);
    }
  }
  std::uint32_t crc = 7;
  EXPECT_TRUE(Failed(Crc32OfFile((folder_ / L"missing.bin").c_str(), &crc)));
  EXPECT_EQ(crc, 7u);
}

TEST_F(FingerprintFileTest, Md5TextOfFileReadsEveryBlock) {
  // Three full 4,096-byte blocks and a partial one.
  const std::vector<std::uint8_t> bytes = Pattern(3 * 4096 + 123);
  const std::string content(bytes.begin(), bytes.end());
  const std::wstring path = Make(L"blocks.bin", content);
  Md5 md5;
  md5.Update(bytes.data(), bytes.size());
  const std::wstring expected = Widen(HexOf(md5.Finish()).c_str());

  std::wstring text;
  ASSERT_EQ(Md5TextOfFile(path.c_str(), &text, kFingerprintLimit, 0), kOk);
  EXPECT_EQ(std::wstring(text), expected);
}

// A read that fails part-way: MD5 keeps the blocks read before it, CRC-32 gives up.
TEST_F(FingerprintFileTest, ReadErrorPartWay) {
  const std::vector<std::uint8_t> bytes = Pattern(3 * 4096);
  const std::wstring path = Make(L"failing.bin", std::string(bytes.begin(), bytes.end()));
  Md5 first_block;
  first_block.Update(bytes.data(), 4096);
  const std::wstring expected = Widen(HexOf(first_block.Finish()).c_str());
  {
    sys::ScopedFault fault(sys::FaultOp::kReadFile, 2, true, win32_error::kLockViolation);
    std::wstring text;
    ASSERT_EQ(Md5TextOfFile(path.c_str(), &text, 0, 0), kOk);
    EXPECT_EQ(std::wstring(text), expected);
  }
  sys::ScopedFault fault(sys::FaultOp::kReadFile, 1, true, win32_error::kLockViolation);
  std::uint32_t crc = 7;
  EXPECT_TRUE(Failed(Crc32OfFile(path.c_str(), &crc)));
  EXPECT_EQ(crc, 7u);
}

TEST_F(FingerprintFileTest, Md5TextOfFileFailsWithoutTouchingTheText) {
  const std::wstring path = Make(L"abc.txt", "abc");
  struct Case {
    const wchar_t* path;
    std::uint32_t low, high;
    bool succeeds;
  };
  const std::wstring missing = folder_ / L"missing.txt";
  const Case cases[] = {
      {path.c_str(), 3, 0, true},     // a size equal to the limit is accepted
      {path.c_str(), 2, 0, false},    // one byte over
      {path.c_str(), 2, 1, true},     // the high half lifts the limit
      {path.c_str(), 0, 0, true},     // no limit
      {missing.c_str(), 0, 0, false},
      {nullptr, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.path ? "file" : "null") << " limit " << c.high << ":" << c.low);
    std::wstring text = L"caller";
    const Status status = Md5TextOfFile(c.path, &text, c.low, c.high);
    EXPECT_EQ(Succeeded(status), c.succeeds);
    EXPECT_EQ(std::wstring(text), c.succeeds ? L"900150983cd24fb0d6963f7d28e17f72" : L"caller");
  }
}

}  // namespace
}  // namespace nox
