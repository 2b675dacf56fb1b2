// Reading a PE image's file version from its bytes: the driver the program carries, images of
// chosen versions, and images cut short, corrupted or pointing their resource directories back
// at themselves, which must come back empty without a crash or a hang.
#include "sys/pe_version_resource.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/pe_version_image.h"
#include "sys/resources.h"

namespace nox::sys {
namespace {

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(PeVersionResourceTest, ReadsTheCarriedDriversVersion) {
  const auto driver = FindResourceBytes(NamedResourceType(L"BINARYTYPE"), 224);
  ASSERT_FALSE(driver.empty());
  EXPECT_EQ(ParsePeFileVersion(driver), std::optional<std::uint64_t>(0x0001000000000000ull));  // 1.0.0.0
}

TEST(PeVersionResourceTest, ReadsBothHalvesOfTheFileVersion) {
  for (const std::uint64_t version : {0x0001000200030004ull, 0xFFFFFFFF00000000ull, 0x00000000FFFFFFFFull}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(ParsePeFileVersion(test::BuildPeVersionImage(version).bytes), version);
  }
}

TEST(PeVersionResourceTest, EveryTruncationIsEmptyOrTheRightVersion) {
  const std::uint64_t version = 0x0005000600070008ull;
  const test::PeVersionImage image = test::BuildPeVersionImage(version);
  const std::size_t needed = image.version_info + 40 + 52;
  for (std::size_t length = 0; length <= image.bytes.size(); ++length) {
    const auto found = ParsePeFileVersion(std::span(image.bytes).first(length));
    if (length < needed) {
      EXPECT_FALSE(found) << length;
    } else {
      EXPECT_EQ(found, version) << length;
    }
  }
}

TEST(PeVersionResourceTest, CorruptedStructuresReadAsNoVersion) {
  const test::PeVersionImage image = test::BuildPeVersionImage(0x0001000000000000ull);
  struct Patch {
    std::size_t offset;
    std::uint32_t value;
  };
  struct Case {
    const char* what;
    std::vector<Patch> patches;
  };
  const Case cases[] = {
      {"header offset far outside", {{0x3C, 0xFFFFFFF0u}}},
      {"type directory points at itself", {{image.type_entry + 4, 0x80000000u}}},
      {"name directory points back at the type directory", {{image.name_entry + 4, 0x80000000u}}},
      {"language level points at a directory", {{image.language_entry + 4, 0x80000030u}}},
      {"entry count running past the area", {{image.type_entry, 17}, {image.resource_offset + 12, 0xFFFFFFFFu}}},
      {"data outside every section", {{image.data_entry, 0x7FFFFFF0u}}},
      {"version block shorter than its fixed part", {{image.version_info, 0x00340028u}}},
      {"wrong fixed-info signature", {{image.version_info + 40, 0x12345678u}}},
      {"section data beyond the file", {{image.section_header + 20, 0xFFFFFF00u}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = image.bytes;
    for (const Patch& patch : c.patches) Put32(bytes, patch.offset, patch.value);
    EXPECT_FALSE(ParsePeFileVersion(bytes));
  }
}

TEST(PeVersionResourceTest, SurvivesRandomDamage) {
  const test::PeVersionImage image = test::BuildPeVersionImage(0x0002000000000001ull);
  std::mt19937 random(20240607);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes = image.bytes;
    for (int flips = 0; flips < 4; ++flips) {
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    }
    ParsePeFileVersion(bytes);
  }
  const std::vector<std::uint8_t> noise(4096, 0xFF);
  EXPECT_FALSE(ParsePeFileVersion(noise));
  EXPECT_FALSE(ParsePeFileVersion({}));
}

}  // namespace
}  // namespace nox::sys
