// The boot-time deletion list's bytes: the layout the boot driver reads, the scrambling, the
// limits, and stored values that are damaged or of the wrong type.
#include "removal/boot_delete_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/registry.h"

namespace nox {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t U32At(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void PutU32(Bytes& b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The entries of a stored value, unscrambled with its own key byte.
Bytes PlainEntries(const Bytes& stored) {
  Bytes entries(stored.begin() + kBootListHeaderSize, stored.end());
  ScrambleBootListEntries(entries, stored[kBootListKeyOffset]);
  return entries;
}

Bytes ListOf(const std::vector<std::wstring>& paths) {
  BootDeleteListValue list;
  for (const std::wstring& path : paths) EXPECT_EQ(list.Add(path), kOk);
  return list.Serialize();
}

TEST(BootDeleteListTest, NewEntryIsLaidOutByteForByte) {
  const std::wstring path = L"E:\\dir\\worm.exe";
  const Bytes stored = ListOf({path});
  ASSERT_EQ(stored.size(), kBootListHeaderSize + kBootListEntrySize);
  Bytes expected_header(kBootListHeaderSize, 0);
  expected_header[32] = 1;
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + kBootListHeaderSize), expected_header);

  const Bytes entry = PlainEntries(stored);
  EXPECT_EQ(U32At(entry, 0), 0xC0000001u);
  for (std::size_t i = 4; i < 20; ++i) EXPECT_EQ(entry[i], 0) << i;
  EXPECT_EQ(U32At(entry, 20), path.size() + 1);
  for (std::size_t i = 0; i < 512; ++i) {
    const std::uint32_t unit = i < path.size() ? path[i] : 0;
    ASSERT_EQ(entry[24 + 2 * i] | entry[25 + 2 * i] << 8, unit) << i;
  }
  for (std::size_t i = 1048; i < 1176; ++i) EXPECT_EQ(entry[i], 0) << i;
  for (std::size_t i = 0; i < 34; ++i) {
    const int unit = i < 32 ? '0' : 0;
    EXPECT_EQ(entry[1176 + 2 * i] | entry[1177 + 2 * i] << 8, unit) << i;
  }
  // With a zero key byte, a zero byte is stored as the shared constant.
  EXPECT_EQ(stored[kBootListHeaderSize + 4], kBootListScrambleConstant);
}

TEST(BootDeleteListTest, KeepsTheHeaderAsReadAndScramblesWithItsKey) {
  Bytes stored = ListOf({L"E:\\first.exe"});
  const Bytes plain = PlainEntries(stored);
  for (std::size_t i = 0; i < 32; ++i) stored[i] = static_cast<std::uint8_t>(0x10 + i);
  stored[kBootListKeyOffset] = 0x5C;
  stored.resize(kBootListHeaderSize);
  Bytes rescrambled = plain;
  ScrambleBootListEntries(rescrambled, 0x5C);
  stored.insert(stored.end(), rescrambled.begin(), rescrambled.end());

  BootDeleteListValue list = BootDeleteListValue::Parse(sys::kRegBinary, stored);
  ASSERT_EQ(list.count(), 1u);
  EXPECT_EQ(list.PathAt(0), L"E:\\first.exe");
  ASSERT_EQ(list.Add(L"E:\\second.exe"), kOk);
  const Bytes written = list.Serialize();
  EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 32, written.begin()));
  EXPECT_EQ(U32At(written, kBootListCountOffset), 2u);
  EXPECT_EQ(written[kBootListKeyOffset], 0x5C);
  const BootDeleteListValue reread = BootDeleteListValue::Parse(sys::kRegBinary, written);
  EXPECT_EQ(reread.PathAt(0), L"E:\\first.exe");
  EXPECT_EQ(reread.PathAt(1), L"E:\\second.exe");
}

TEST(BootDeleteListTest, FindsPathsWithoutRegardToCase) {
  const BootDeleteListValue list = BootDeleteListValue::Parse(sys::kRegBinary, ListOf({L"E:\\Dir\\Worm.exe"}));
  EXPECT_TRUE(list.Contains(L"e:\\DIR\\WORM.EXE"));
  EXPECT_FALSE(list.Contains(L"e:\\DIR\\WORM.EX"));
}

TEST(BootDeleteListTest, RefusesWhatAnEntryCannotHold) {
  BootDeleteListValue list;
  EXPECT_EQ(list.Add(std::wstring(511, L'a')), kOk);
  EXPECT_EQ(list.Add(std::wstring(512, L'a')), kInvalidArg);
  EXPECT_EQ(list.Add(L""), kInvalidArg);
  EXPECT_EQ(list.count(), 1u);

  for (std::uint32_t i = 1; i < kBootListMaxEntries; ++i) ASSERT_EQ(list.Add(L"E:\\" + std::to_wstring(i)), kOk);
  const Bytes full = list.Serialize();
  EXPECT_EQ(list.Add(L"E:\\one-more.exe"), kFail);
  EXPECT_EQ(list.count(), kBootListMaxEntries);
  EXPECT_EQ(list.Serialize(), full);
}

TEST(BootDeleteListTest, DamagedValuesReadAsWhatTheyStillHold) {
  const Bytes two = ListOf({L"E:\\a.exe", L"E:\\b.exe"});
  auto with_count = [&](std::uint32_t count) {
    Bytes b = two;
    PutU32(b, kBootListCountOffset, count);
    return b;
  };
  Bytes one_and_a_half = two;
  one_and_a_half.resize(kBootListHeaderSize + kBootListEntrySize + kBootListEntrySize / 2);
  Bytes oversized = two;
  oversized.resize(kBootListReadLimit + 4096, 0xEE);
  struct Case {
    const char* what;
    std::uint32_t type;
    Bytes data;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"missing", sys::kRegNone, {}, 0},
      {"wrong type", sys::kRegSz, two, 0},
      {"shorter than the header", sys::kRegBinary, Bytes(two.begin(), two.begin() + 30), 0},
      {"count 257", sys::kRegBinary, with_count(257), 0},
      {"count 0xFFFFFFFF", sys::kRegBinary, with_count(0xFFFFFFFFu), 0},
      {"count beyond the data", sys::kRegBinary, with_count(200), 2},
      {"last entry cut short", sys::kRegBinary, one_and_a_half, 1},
      {"more than the reader's buffer", sys::kRegBinary, oversized, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BootDeleteListValue list = BootDeleteListValue::Parse(c.type, c.data);
    ASSERT_EQ(list.count(), c.count);
    ASSERT_EQ(list.Add(L"E:\\new.exe"), kOk);
    const Bytes written = list.Serialize();
    ASSERT_EQ(written.size(), kBootListHeaderSize + (c.count + 1) * kBootListEntrySize);
    const BootDeleteListValue reread = BootDeleteListValue::Parse(sys::kRegBinary, written);
    ASSERT_EQ(reread.count(), c.count + 1);
    EXPECT_EQ(reread.PathAt(c.count), L"E:\\new.exe");
    EXPECT_EQ(U32At(PlainEntries(written), c.count * kBootListEntrySize), kEntryMarker);
  }
}

TEST(BootDeleteListTest, ScramblingTwiceRestoresTheBytes) {
  Bytes bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const Bytes original = bytes;
  ScrambleBootListEntries(bytes, 0x3D);
  EXPECT_NE(bytes, original);
  ScrambleBootListEntries(bytes, 0x3D);
  EXPECT_EQ(bytes, original);
}

}  // namespace
}  // namespace nox
