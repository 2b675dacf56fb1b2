// The disk identity number: the formula on identity words made by the test, and the platform
// read, which can only be seen to fail cleanly or agree with the formula here. A physical
// disk's identity data is the one input these tests stand in for: no ATA disk is reachable
// from a test machine's virtual disks or from Wine.
#include "repair/disk_identity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nox {
namespace {

sys::AtaIdentity Words(const std::vector<std::pair<std::size_t, std::uint16_t>>& set) {
  sys::AtaIdentity words{};
  for (const auto& [index, value] : set) words[index] = value;
  return words;
}

// Every word the formula adds without a shift: serial number, firmware and model.
std::vector<std::pair<std::size_t, std::uint16_t>> LowWords(std::uint16_t value) {
  std::vector<std::pair<std::size_t, std::uint16_t>> set;
  for (std::size_t i = 10; i <= 19; ++i) set.emplace_back(i, value);
  for (std::size_t i = 23; i <= 46; ++i) set.emplace_back(i, value);
  return set;
}

TEST(DiskIdentityTest, FormulaSumsTheIdentityWordsWithWrapAround) {
  const struct {
    const char* what;
    sys::AtaIdentity words;
    const wchar_t* text;
  } kCases[] = {
      {"all zero", Words({}), L"0"},
      {"word 1 is shifted into the high half", Words({{1, 1}}), L"65536"},
      {"words 1, 3, 6 and 21 are shifted", Words({{1, 1}, {3, 1}, {6, 1}, {21, 1}}), L"262144"},
      {"words 10-19 and 23-46 are added once each", Words(LowWords(1)), L"34"},
      {"their sum carries into the high half", Words(LowWords(0xFFFF)), L"2228190"},
      {"other words do not count",
       Words({{0, 0xFFFF}, {2, 0xFFFF}, {9, 0xFFFF}, {20, 0xFFFF}, {22, 0xFFFF}, {47, 0xFFFF}, {255, 0xFFFF}}), L"0"},
      {"the top bit makes the number negative", Words({{1, 0x8000}}), L"-2147483648"},
      {"the shifted sum wraps around", Words({{1, 0xFFFF}, {3, 0xFFFF}, {6, 0xFFFF}, {21, 0xFFFF}, {10, 1}}),
       L"-262143"},
  };
  for (const auto& c : kCases) EXPECT_EQ(DiskIdentityText(c.words), c.text) << c.what;
}

TEST(DiskIdentityTest, PlatformReadFailsCleanlyOrGivesTheFormulasNumber) {
  sys::AtaIdentity words;
  words.fill(0xA5A5);
  if (Failed(sys::ReadAtaIdentity(&words))) {
    for (const std::uint16_t word : words) ASSERT_EQ(word, 0xA5A5) << "a failed read leaves the words alone";
    EXPECT_EQ(GetDiskIdentityNumber(), L"");
  } else {
    EXPECT_EQ(GetDiskIdentityNumber(), DiskIdentityText(words));
  }
}

}  // namespace
}  // namespace nox
