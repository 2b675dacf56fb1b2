// The signature resources' parsers on good, odd and garbage input, and the resources the
// program ships: the CRC set holds our test file's CRC-32 and the known-path list decodes.
#include "detect/signature_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/scrambled_resource.h"
#include "sys/resources.h"

namespace nox {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The CRC-32 of the harmless test file that README documents (make_test_file.py).
constexpr std::uint32_t kTestFileCrc = 0x258be2e6;

using test::ScrambledResource;

TEST(CrcSetTest, RepeatedValuesAreHeldOnceAndTheSetIsSorted) {
  std::vector<std::uint32_t> set;
  EXPECT_EQ(LoadSignatures(Bytes("ffffffff0000000aDEADBEEF0000000adeadbeef00000001"), &set), kOk);
  EXPECT_EQ(set, (std::vector<std::uint32_t>{0x1, 0xA, 0xDEADBEEF, 0xFFFFFFFF}));
  EXPECT_TRUE(ContainsCrc(set, 0xDEADBEEF));
  EXPECT_FALSE(ContainsCrc(set, 0xDEADBEEE));
}

TEST(CrcSetTest, GroupsAreReadAsTheCLibraryReadsHexadecimal) {
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"    12ab", 0x12AB},       // leading white space
      {"0x00abcd", 0xABCD},       // a "0x" prefix
      {"-0000001", 0xFFFFFFFF},   // a sign wraps around
      {"+1f\0ffff"sv, 0x1F},      // a NUL ends the group
      {"12zz9999", 0x12},         // digits up to the first other character
      {"abc", 0xABC},             // a short last group
  };
  for (const auto& [text, value] : cases) {
    std::vector<std::uint32_t> set;
    EXPECT_EQ(LoadSignatures(Bytes(text), &set), kOk) << text;
    EXPECT_EQ(set, std::vector<std::uint32_t>{value}) << text;
  }
}

TEST(CrcSetTest, GroupReadingAsZeroEndsTheParse) {
  for (std::string_view text : {"0000000500000000000000030000000a"sv, "00000005zzzzzzzz0000000300000001"sv,
                                "00000005\0\0\0\0\0\0\0\0" "00000003"sv}) {
    std::vector<std::uint32_t> set;
    EXPECT_EQ(LoadSignatures(Bytes(text), &set), kFail);
    EXPECT_EQ(set, std::vector<std::uint32_t>{5});
  }
  std::vector<std::uint32_t> set;
  EXPECT_EQ(LoadSignatures(Bytes(""), &set), kOk);
  EXPECT_TRUE(set.empty());
}

TEST(HexToBytesTest, PairsAreReadAsStrtolReadsThem) {
  const std::pair<std::string_view, std::vector<std::uint8_t>> cases[] = {
      {"4a4A", {0x4A, 0x4A}},
      {"a  a", {0x0A, 0x0A}},        // one digit and a space, either way round
      {"0x-1+f", {0x00, 0xFF, 0x0F}},
      {"zz\0" "7"sv, {0x00, 0x00}},  // no digit, or a NUL before it, gives 0
      {"4a5", {0x4A, 0x05}},         // a lone last character
      {"", {}},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(HexToBytes(text), bytes) << text;
}

TEST(DescrambleTest, PayloadComesBackOnlyWhenTheCheckWordsAgree) {
  std::vector<std::uint8_t> payload;
  ASSERT_TRUE(DescrambleResource(Bytes(ScrambledResource("a=C:\\x\r\n")), &payload));
  EXPECT_EQ(std::string(payload.begin(), payload.end()), "a=C:\\x\r\n");
  // Check words are compared as strings: bytes after a NUL do not count.
  EXPECT_TRUE(DescrambleResource(Bytes(ScrambledResource("x", std::string("AB\0x", 4), std::string("AB\0y", 4))),
                                 &payload));

  const std::string differing = ScrambledResource("a=C:\\x\r\n", "NXK1", "NXK2");
  const std::string short_resource = ScrambledResource("").substr(0, 2 * kScrambledPayloadOffset - 2);
  for (const std::string& text : {differing, short_resource, std::string()}) {
    payload.assign(3, 1);
    EXPECT_FALSE(DescrambleResource(Bytes(text), &payload)) << text;
    EXPECT_TRUE(payload.empty());
  }
}

TEST(KnownPathValuesTest, ValuesOfNameValueLines) {
  const std::string at_limit(kKnownPathMaxLength, 'p');
  const std::string over_limit(kKnownPathMaxLength + 1, 'q');
  const std::string text = "x=C:\\a\\b.exe\r\n"
                           "short=ab\r\n"
                           "no equals sign\r\n"  // joins the next line's name
                           "y=%windir%\\w.exe\r\n"
                           "l="s + at_limit + "\r\n"
                           "o=" + over_limit + "\r\n"
                           "lf=C:\\lf\n"
                           "z=a=b\r\n"
                           "n=C:\\\0cut\r\n"s + "last=C:\\end";
  EXPECT_EQ(ParseKnownPathValues(Bytes(text)),
            (std::vector<std::string>{"C:\\a\\b.exe", "%windir%\\w.exe", at_limit, "C:\\lf", "a=b", "C:\\", "C:\\end"}));
}

TEST(KnownPathValuesTest, NulAtALineStartEndsTheList) {
  EXPECT_EQ(ParseKnownPathValues(Bytes("a=C:\\1\r\n\0b=C:\\2\r\n"sv)),
            std::vector<std::string>{"C:\\1"});
  EXPECT_TRUE(ParseKnownPathValues(Bytes("no line has a value")).empty());
  EXPECT_TRUE(ParseKnownPathValues(Bytes("a=")).empty());
}

TEST(ShippedSignaturesTest, CrcSetHoldsTheTestFile) {
  const auto resource = sys::FindResourceBytes(sys::NamedResourceType(kSignatureResourceType), kCrcSetResourceId);
  ASSERT_FALSE(resource.empty());
  EXPECT_EQ(resource.size() % 8, 0u);
  std::vector<std::uint32_t> set;
  ASSERT_EQ(LoadSignatures(resource, &set), kOk);
  EXPECT_EQ(set.size(), resource.size() / 8);
  EXPECT_TRUE(ContainsCrc(set, kTestFileCrc));
}

TEST(ShippedSignaturesTest, KnownPathListDecodesToPaths) {
  const auto resource = sys::FindResourceBytes(sys::NamedResourceType(kSignatureResourceType), kKnownPathResourceId);
  std::vector<std::uint8_t> payload;
  ASSERT_TRUE(DescrambleResource(resource, &payload));
  const std::vector<std::string> values = ParseKnownPathValues(payload);
  ASSERT_FALSE(values.empty());
  for (const std::string& value : values) {
    EXPECT_TRUE(value[0] == '%' || value.find(":\\") != std::string::npos) << value;
  }
}

}  // namespace
}  // namespace nox
