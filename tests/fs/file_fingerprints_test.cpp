// Fingerprints of files read from their paths: the CRC-32's size rules, the MD5 over every
// 4,096-byte block, a read that fails part-way and the 0/1 result with its limits. The texts
// and numbers are those of the same bytes in a buffer (tested in tests/detect/).
#include "fs/file_fingerprints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "detect/crc32.h"
#include "detect/fingerprints.h"
#include "support/temp_folder.h"
#include "sys/fault.h"

namespace nox {
namespace {

using test::TempFolder;
using test::WriteTestFile;

// Deterministic bytes that are not periodic over a block.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x);
  }
  return bytes;
}

std::wstring Md5TextOf(const std::string& bytes) {
  std::wstring text;
  EXPECT_TRUE(Md5TextOfBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &text, 0, 0));
  return text;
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
  const std::string content = Pattern(3 * 4096 + 123);
  const std::wstring path = Make(L"blocks.bin", content);
  std::wstring text;
  ASSERT_EQ(Md5TextOfFile(path.c_str(), &text, kFingerprintLimit, 0), kOk);
  EXPECT_EQ(text, Md5TextOf(content));
}

// A read that fails part-way: MD5 keeps the blocks read before it, CRC-32 gives up.
TEST_F(FingerprintFileTest, ReadErrorPartWay) {
  const std::string content = Pattern(3 * 4096);
  const std::wstring path = Make(L"failing.bin", content);
  {
    sys::ScopedFault fault(sys::FaultOp::kReadFile, 2, true, win32_error::kLockViolation);
    std::wstring text;
    ASSERT_EQ(Md5TextOfFile(path.c_str(), &text, 0, 0), kOk);
    EXPECT_EQ(text, Md5TextOf(content.substr(0, 4096)));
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
    Status result;
  };
  const std::wstring missing = folder_ / L"missing.txt";
  const Case cases[] = {
      {path.c_str(), 3, 0, kOk},    // a size equal to the limit is accepted
      {path.c_str(), 2, 0, kFail},  // one byte over
      {path.c_str(), 2, 1, kOk},    // the high half lifts the limit
      {path.c_str(), 0, 0, kOk},    // no limit
      {missing.c_str(), 0, 0, kFail},
      {nullptr, 0, 0, kInvalidArg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.path ? "file" : "null") << " limit " << c.high << ":" << c.low);
    std::wstring text = L"caller";
    EXPECT_EQ(Md5TextOfFile(c.path, &text, c.low, c.high), c.result);
    EXPECT_EQ(text, c.result == kOk ? L"900150983cd24fb0d6963f7d28e17f72" : L"caller");
  }
}

}  // namespace
}  // namespace nox
