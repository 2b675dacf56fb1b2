// The PE resource walker over images from the test PE writer: the levels as written, RVAs
// through the section table, and images that are cut short, point outside themselves or lead
// a directory back to itself.
#include "sys/pe_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pe_writer.h"
#include "sys/pe_version_resource.h"

namespace nox::sys {
namespace {

using test::PeFile;
using test::PeWriter;
using test::PutU16;
using test::PutU32;

constexpr std::size_t kResourceRvaField = 136;  // from the NT headers, in the 32-bit layout

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> list) { return list; }

PeFile SampleFile() {
  return PeWriter()
      .AddSection(".text", std::vector<std::uint8_t>(0x10, 0xC3))
      .AddResource(kRtVersion, 1, test::VersionResource(0x0002000300040005ull))
      .AddResource(u"PAGE", 7, Bytes({'p', 'a', 'g', 'e'}))
      .AddResource(23, u"INDEX.HTM", Bytes({'<', 'p', '>'}))
      .AddResource(23, 5, Bytes({1}), 0x804)
      .AddResource(23, 5, Bytes({2}), 0x409)
      .Build();
}

std::u16string NameAt(const PeFile& file, std::uint32_t name) {
  const std::size_t at = file.resource_offset + (name & ~PeResourceEntry::kHighBit);
  std::u16string text;
  const std::size_t length = file.bytes[at] | file.bytes[at + 1] << 8;
  for (std::size_t i = 0; i < length; ++i) {
    text += static_cast<char16_t>(file.bytes[at + 2 + 2 * i] | file.bytes[at + 3 + 2 * i] << 8);
  }
  return text;
}

TEST(PeResourcesTest, WalksTheLevelsAsWritten) {
  const PeFile file = SampleFile();
  const auto tree = PeResourceTree::Open(file.bytes);
  ASSERT_TRUE(tree);
  const PeResourceDirectory& root = tree->root();
  ASSERT_EQ(root.named_count(), 1u);
  ASSERT_EQ(root.id_count(), 2u);
  const auto page_type = tree->Entry(root, 0);
  ASSERT_TRUE(page_type);
  EXPECT_FALSE(page_type->HasId(page_type->name & ~PeResourceEntry::kHighBit));  // a name is never an ID
  EXPECT_EQ(NameAt(file, page_type->name), u"PAGE");
  EXPECT_TRUE(tree->Entry(root, 1)->HasId(16));
  EXPECT_TRUE(tree->Entry(root, 2)->HasId(23));
  EXPECT_FALSE(tree->Entry(root, 3));

  const auto html = tree->Subdirectory(root, *tree->FindId(root, 23));
  ASSERT_TRUE(html);
  EXPECT_EQ(html->level(), 1u);
  EXPECT_EQ(NameAt(file, tree->Entry(*html, 0)->name), u"INDEX.HTM");
  const auto languages = tree->Subdirectory(*html, *tree->FindId(*html, 5));
  ASSERT_TRUE(languages);
  ASSERT_EQ(languages->size(), 2u);
  const std::uint8_t expected[] = {2, 1};  // 0x409 sorts before 0x804
  for (std::size_t i = 0; i < 2; ++i) {
    const auto entry = tree->Entry(*languages, i);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(tree->Subdirectory(*languages, *entry)) << "a language leads to data only";
    const auto data = tree->DataEntry(*entry);
    ASSERT_TRUE(data);
    const auto bytes = tree->Bytes(*data);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 1u);
    EXPECT_EQ((*bytes)[0], expected[i]);
  }
}

TEST(PeResourcesTest, FindsTheVersionResourceThatTheVersionReaderAlsoReads) {
  const PeFile file = SampleFile();
  const auto tree = PeResourceTree::Open(file.bytes);
  ASSERT_TRUE(tree);
  const auto version = tree->FindFirstOfType(kRtVersion);
  ASSERT_TRUE(version);
  EXPECT_EQ(std::vector<std::uint8_t>(version->begin(), version->end()), test::VersionResource(0x0002000300040005ull));
  EXPECT_EQ(sys::ParsePeFileVersion(file.bytes), 0x0002000300040005ull);
  EXPECT_FALSE(tree->FindFirstOfType(kRtGroupIcon));
}

TEST(PeResourcesTest, RvasMapThroughTheRawDataOfTheirSection) {
  const PeFile file = SampleFile();
  const auto tree = PeResourceTree::Open(file.bytes);
  ASSERT_TRUE(tree);
  // .text: RVA 0x1000, 0x200 raw bytes at file offset 0x200; .rsrc follows at RVA 0x2000.
  EXPECT_EQ(tree->RvaToOffset(0x1000), 0x200u);
  EXPECT_EQ(tree->RvaToOffset(0x11FF), 0x3FFu);
  EXPECT_FALSE(tree->RvaToOffset(0x1200)) << "beyond the raw data, in the section's zero-filled tail";
  EXPECT_FALSE(tree->RvaToOffset(0xFFF));
  EXPECT_EQ(tree->RvaToOffset(0x2000), file.resource_offset);
  EXPECT_FALSE(tree->Bytes({0x2000, static_cast<std::uint32_t>(file.bytes.size())})) << "runs past the buffer";
  EXPECT_FALSE(tree->Bytes({0xFFFFFFFFu, 1}));
}

TEST(PeResourcesTest, ADirectoryLeadingBackToItselfOrAParentIsRefused) {
  PeFile file = SampleFile();
  // Root entry 1 (RT_VERSION) to the root itself, and the version's name entry to the root.
  const std::size_t root_entry1 = file.resource_offset + 16 + 8;
  PutU32(file.bytes, root_entry1 + 4, PeResourceEntry::kHighBit | 0);
  auto tree = PeResourceTree::Open(file.bytes);
  ASSERT_TRUE(tree);
  EXPECT_FALSE(tree->Subdirectory(tree->root(), *tree->Entry(tree->root(), 1)));
  EXPECT_FALSE(tree->FindFirstOfType(kRtVersion));

  file = SampleFile();
  tree = PeResourceTree::Open(file.bytes);
  const auto names = tree->Subdirectory(tree->root(), *tree->Entry(tree->root(), 2));
  ASSERT_TRUE(names);
  const std::size_t name_entry = file.resource_offset + (tree->Entry(tree->root(), 2)->target & ~PeResourceEntry::kHighBit) + 16;
  for (std::uint32_t target : {0u, tree->Entry(tree->root(), 2)->target & ~PeResourceEntry::kHighBit}) {
    PutU32(file.bytes, name_entry + 4, PeResourceEntry::kHighBit | target);
    tree = PeResourceTree::Open(file.bytes);
    const auto again = tree->Subdirectory(tree->root(), *tree->Entry(tree->root(), 2));
    ASSERT_TRUE(again);
    EXPECT_FALSE(tree->Subdirectory(*again, *tree->Entry(*again, 0))) << target;
  }
}

TEST(PeResourcesTest, HeadersThatLeadOutsideTheImageOpenNothing) {
  const struct {
    const char* what;
    std::size_t at;  // from the NT headers
    std::uint32_t value;
    int width;
  } cases[] = {
      {"no optional header", 4 + 16, 0, 2},
      {"no resource directory", kResourceRvaField, 0, 4},
      {"resource RVA in no section", kResourceRvaField, 0x9000, 4},
      {"section table past the end", 4 + 2, 0xFFFF, 2},
      {"signature", 0, 0x00004551, 4},
  };
  for (const auto& c : cases) {
    PeFile file = SampleFile();
    if (c.width == 2) {
      PutU16(file.bytes, file.nt_offset + c.at, static_cast<std::uint16_t>(c.value));
    } else {
      PutU32(file.bytes, file.nt_offset + c.at, c.value);
    }
    EXPECT_FALSE(PeResourceTree::Open(file.bytes)) << c.what;
  }
  PeFile far = SampleFile();
  PutU32(far.bytes, 0x3C, 0xFFFFFFF0u);
  EXPECT_FALSE(PeResourceTree::Open(far.bytes));
}

TEST(PeResourcesTest, ImagesCutShortAnywhereAreReadOnlyWhereTheyHoldData) {
  const PeFile file = SampleFile();
  const auto whole = PeResourceTree::Open(file.bytes)->FindFirstOfType(kRtVersion);
  ASSERT_TRUE(whole);
  for (std::size_t length = 0; length < file.bytes.size(); ++length) {
    const std::span<const std::uint8_t> prefix(file.bytes.data(), length);
    const auto tree = PeResourceTree::Open(prefix);
    if (!tree) continue;
    const auto version = tree->FindFirstOfType(kRtVersion);
    if (version) {
      EXPECT_TRUE(std::equal(version->begin(), version->end(), whole->begin(), whole->end())) << length;
    }
  }
}

TEST(PeResourcesTest, A64BitImageHasItsDirectoryFurtherOn) {
  PeFile file = SampleFile();
  const std::uint32_t rva = file.resource_rva;
  PutU16(file.bytes, file.nt_offset + 24, 0x20B);
  PutU32(file.bytes, file.nt_offset + kResourceRvaField, 0);
  EXPECT_FALSE(PeResourceTree::Open(file.bytes));
  PutU32(file.bytes, file.nt_offset + kResourceRvaField + 16, rva);
  const auto tree = PeResourceTree::Open(file.bytes);
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->FindFirstOfType(kRtVersion));
}

}  // namespace
}  // namespace nox::sys
