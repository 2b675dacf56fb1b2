// The fake-folder icon heuristic against the program's own reference icons (embedded in the
// test executable as in the program) and executables built by the test PE writer: a folder
// icon slightly changed matches, the exempt names and every other kind of icon do not, and
// damaged resource trees end the walk with "no".
#include "detect/folder_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sys/pe_resources.h"
#include "support/pe_writer.h"
#include "sys/resources.h"

namespace nox {
namespace {

using test::PeFile;
using test::PeIconImage;
using test::PeWriter;
using test::PutU32;
using sys::PeResourceEntry;
using sys::PeResourceTree;

// Builds the value from the highest byte down, so the bytes 28 00 00 00 give 40 whatever the
// host's byte order. There is no bounds check: the caller must make sure that at + 3 lies inside
// the span.
std::uint32_t U32At(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

struct Reference {
  std::uint8_t width;
  std::vector<std::uint8_t> image;
};

// The two resources work as a pair: 215 holds the records, and each record gives the size and
// offset of its image inside 214.
std::span<const std::uint8_t> Table() { return sys::FindResourceBytes(sys::NamedResourceType(L"BINARYTYPE"), 215); }
std::span<const std::uint8_t> Images() { return sys::FindResourceBytes(sys::NamedResourceType(L"BINARYTYPE"), 214); }

// Copies each image out by walking the table: a 16-byte header starting with the record count,
// then 32-byte records with the width at +4, the size at +8 and the image offset at +12. Record 1,
// for example, starts at 16 + 32 = 48.
std::vector<Reference> References() {
  std::vector<Reference> out;
  const auto table = Table();
  const auto images = Images();
  for (std::size_t k = 0; k < U32At(table, 0); ++k) {
    const std::size_t r = 16 + 32 * k;
    const auto image = images.subspan(U32At(table, r + 12), U32At(table, r + 8));
    out.push_back({table[r + 4], {image.begin(), image.end()}});
  }
  return out;
}

// The reference of this width and size (the 256-colour 32 x 32 folder is 2216 bytes).
std::vector<std::uint8_t> ReferenceImage(std::uint8_t width, std::size_t size) {
  for (const Reference& r : References()) {
    if (r.width == width && r.image.size() == size) return r.image;
  }
  // Fatal assertions need a void function, so this records a failure and lets the caller carry on
  // with an empty image.
  ADD_FAILURE() << "no reference of width " << int{width} << " and size " << size;
  return {};
}

// What a worm's copy looks like: a few bytes nudged by up to 30, a few rewritten entirely.
std::vector<std::uint8_t> SlightlyChanged(std::vector<std::uint8_t> image) {
  // Starting at 40 spares the bitmap header. The direction depends on the value so that no byte
  // wraps: 127 becomes 157 and 128 becomes 98, both exactly 30 away and still close.
  for (std::size_t i = 40; i < image.size(); i += 37) image[i] = static_cast<std::uint8_t>(image[i] < 128 ? image[i] + 30 : image[i] - 30);
  // Flipping the top bit moves a byte by 128, far outside the tolerance. In a 2216-byte image this
  // hits 22 bytes, about 1 %, so the copy must still match.
  for (std::size_t i = 45; i < image.size(); i += 101) image[i] ^= 0x80;
  return image;
}

// The colour count and depth go only into the group entry, and the image bytes are stored as
// given. A test can therefore label the same folder image as 16-colour and see the entry alone
// decide.
PeIconImage Icon(std::uint16_t id, std::vector<std::uint8_t> data, std::uint8_t width = 32, std::uint8_t colours = 0) {
  return PeIconImage{id, width, width, colours, static_cast<std::uint16_t>(colours == 16 ? 4 : 8), std::move(data)};
}

PeFile Executable(const std::vector<PeIconImage>& group) {
  return PeWriter().AddSection(".text", {0xC3}).AddIconGroup(1, group).Build();
}

// Gives each test a matcher loaded with the embedded icons and a changed folder image that should
// match them. If loading fails, the fatal assertion in SetUp keeps the test body from running.
class FolderIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    matcher_.LoadIcons();
    ASSERT_TRUE(matcher_.loaded());
    folder_ = SlightlyChanged(ReferenceImage(32, 2216));
  }

  FolderIconMatcher matcher_;
  std::vector<std::uint8_t> folder_;
};

TEST_F(FolderIconTest, TheShippedIconsHaveTheTableLayoutAndTheIconForm) {
  const auto table = Table();
  const auto images = Images();
  ASSERT_GE(table.size(), 16u);
  // The size must be exact: neither a partial record nor spare bytes may follow the last one.
  EXPECT_EQ(table.size(), 16 + 32 * U32At(table, 0));
  for (std::size_t k = 0; k < U32At(table, 0); ++k) {
    const std::size_t r = 16 + 32 * k;
    const std::uint32_t width = table[r + 4];
    const std::uint32_t size = U32At(table, r + 8);
    const std::uint32_t offset = U32At(table, r + 12);
    EXPECT_EQ(U32At(table, r), k + 1);
    EXPECT_EQ(offset % 16, 0u) << k;
    // Fatal, because the header checks below read the image at this offset and would run past the
    // resource otherwise.
    ASSERT_LE(offset + size, images.size()) << k;
    EXPECT_NE(std::memchr(table.data() + r + 16, 0, 16), nullptr) << "label terminated, record " << k;
    // BITMAPINFOHEADER: height twice the width; then palette, colour bitmap and mask.
    EXPECT_EQ(U32At(images, offset), 40u);
    EXPECT_EQ(U32At(images, offset + 4), width);
    EXPECT_EQ(U32At(images, offset + 8), 2 * width);
    const std::uint32_t bits = images[offset + 14];
    // An 8-bit image has 256 palette entries of 4 bytes. Rows of colour and mask are padded to 4
    // bytes, so a 32-pixel icon takes 40 + 1024 + 1024 + 128 = 2216 bytes, and a 48-pixel 32-bit
    // one takes 40 + 0 + 9216 + 384 = 9640.
    const std::uint32_t palette = bits == 8 ? 1024 : 0;
    const std::uint32_t colour = (width * bits + 31) / 32 * 4 * width;
    const std::uint32_t mask = (width + 31) / 32 * 4 * width;
    EXPECT_EQ(size, 40 + palette + colour + mask) << k;
  }
}

TEST_F(FolderIconTest, AFolderIconSlightlyChangedMatchesUnlessTheFileIsExempt) {
  // One matching file serves for all the cases, so any difference in the flag comes from the path
  // alone.
  const PeFile file = Executable({Icon(1, folder_)});
  EXPECT_TRUE(matcher_.HasFolderIcon(file.bytes));
  const struct {
    const wchar_t* path;
    bool flagged;
  } cases[] = {
      {L"E:\\新建文件夹.exe", true},
      {L"E:\\photos.scr", true},
      {L"E:\\lib.dll", false},
      {L"E:\\LIB.DLL", false},
      {L"E:\\panel.CpL", false},
      {L"C:\\WINDOWS\\system32\\mstsc.exe", false},
      {L"E:\\mstsc.exe.bak", false},
      {L"E:\\MSTSC.EXE", true},  // the client's name is compared as it stands
      {L".dll", true},           // a dot that begins the path starts no extension
      {L"E:\\x.dll\\y", true},
      {L"E:\\x.dllx", true},
  };
  for (const auto& c : cases) {
    // Cleared for each case, since IconCheck does not reset it. The status is kOk for exempt files
    // too, so only the flag carries the verdict.
    bool flagged = false;
    EXPECT_EQ(IconCheck(matcher_, c.path, file.bytes, flagged), kOk);
    EXPECT_EQ(flagged, c.flagged) << std::string(c.path, c.path + std::wcslen(c.path));
  }
}

TEST_F(FolderIconTest, ANonMatchingFileLeavesTheFlagAsItWas) {
  // The image has the size and width of a real reference, so it is turned down for its content and
  // not for its shape.
  const PeFile file = Executable({Icon(1, std::vector<std::uint8_t>(2216, 0x55))});
  // Starts as true to show that a file without a folder icon does not clear it. Callers must set
  // the flag themselves before the call.
  bool flagged = true;
  EXPECT_EQ(IconCheck(matcher_, L"E:\\a.exe", file.bytes, flagged), kOk);
  EXPECT_TRUE(flagged);
}

TEST_F(FolderIconTest, OnlyComparableImagesOfTheFirstGroupCount) {
  std::vector<std::uint8_t> longer = folder_;
  longer.push_back(0);
  std::vector<std::uint8_t> far = folder_;
  // This flips 247 of the 2216 bytes, while a match tolerates at most 221 far-off bytes.
  for (std::size_t i = 0; i < far.size(); i += 9) far[i] ^= 0x80;  // 11 % of the bytes far off
  const struct {
    const char* what;
    std::vector<PeIconImage> group;
    bool matches;
  } cases[] = {
      {"16-colour entry", {Icon(1, folder_, 32, 16)}, false},
      {"one byte longer than every reference", {Icon(1, longer)}, false},
      {"entry width differs", {Icon(1, folder_, 48)}, false},
      {"too many bytes far off", {Icon(1, far)}, false},
      {"16-colour entry passed over for the next", {Icon(1, folder_, 32, 16), Icon(2, folder_)}, true},
      {"other images before the folder", {Icon(1, std::vector<std::uint8_t>(2216, 0)), Icon(2, folder_)}, true},
      {"48-pixel 32-bit folder", {Icon(1, SlightlyChanged(ReferenceImage(48, 9640)), 48)}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(matcher_.HasFolderIcon(Executable(c.group).bytes), c.matches) << c.what;

  // Both files hold the same two images in opposite group order, so only the position of the
  // folder's group can change the answer.
  const PeFile folder_second = PeWriter()
                                   .AddIconGroup(1, {Icon(1, std::vector<std::uint8_t>(2216, 0))})
                                   .AddIconGroup(2, {Icon(2, folder_)})
                                   .Build();
  EXPECT_FALSE(matcher_.HasFolderIcon(folder_second.bytes)) << "judged by the first group only";
  const PeFile folder_first = PeWriter()
                                  .AddIconGroup(1, {Icon(1, folder_)})
                                  .AddIconGroup(2, {Icon(2, std::vector<std::uint8_t>(2216, 0))})
                                  .Build();
  EXPECT_TRUE(matcher_.HasFolderIcon(folder_first.bytes));
}

TEST(FolderIconMatchTest, MoreThanNinetyPercentOfTheBytesMustBeWithinThirty) {
  // A table with a single record: number 1, width 32, size 2216. Its image offset stays 0, so the
  // reference passed to UseIcons is the whole image.
  std::vector<std::uint8_t> table(16 + 32, 0);
  PutU32(table, 0, 1);
  PutU32(table, 16, 1);
  table[16 + 4] = 32;
  PutU32(table, 16 + 8, 2216);
  const std::vector<std::uint8_t> reference(2216, 100);
  FolderIconMatcher matcher;
  matcher.UseIcons(table, reference);

  // The limit is strict: 90 % of 2216 is 1994.4, so 1995 close bytes match and 1994 do not.
  for (const auto& [close, matches] : {std::pair{1995u, true}, std::pair{1994u, false}}) {
    std::vector<std::uint8_t> icon(2216, 200);
    // 130 differs from the reference's 100 by exactly 30, the largest distance that still counts
    // as close. The remaining bytes, at 200, are far off.
    std::fill_n(icon.begin(), close, 130);
    EXPECT_EQ(matcher.MatchesReference(icon, 32), matches) << close;
  }
  EXPECT_FALSE(matcher.MatchesReference(std::vector<std::uint8_t>(2216, 100), 16)) << "width differs";

  // Closeness at the edges of the byte range, in plain integer arithmetic.
  const struct {
    std::uint8_t reference, file;
    bool close;
  } edges[] = {{100, 130, true}, {100, 131, false}, {100, 70, true}, {100, 69, false},
               {250, 255, true}, {250, 4, false},   {10, 0, true},    {10, 250, false}};
  // All bytes of an icon are equal here, so one comparison decides the whole match. The pairs
  // 250/4 and 10/250 guard against wrapping: modulo 256 they are only 10 and 16 apart, but their
  // true distances are 246 and 240.
  for (const auto& e : edges) {
    const std::vector<std::uint8_t> ref(2216, e.reference);
    matcher.UseIcons(table, ref);
    EXPECT_EQ(matcher.MatchesReference(std::vector<std::uint8_t>(2216, e.file), 32), e.close)
        << int{e.reference} << " vs " << int{e.file};
  }
}

TEST(FolderIconMatchTest, ABrokenOrMissingTableMatchesNothing) {
  const std::vector<std::uint8_t> image(2216, 100);
  std::vector<std::uint8_t> table(16 + 32, 0);
  PutU32(table, 0, 0xFFFFFFFFu);  // claims far more records than it holds
  PutU32(table, 16, 1);
  table[16 + 4] = 32;
  PutU32(table, 16 + 8, 2216);
  // Offset 16 plus size 2216 ends at 2232, beyond the 2216 bytes supplied. The icon equals those
  // bytes exactly, so a matcher that ignored the offset would wrongly say yes.
  PutU32(table, 16 + 12, 16);  // runs past the end of the images
  FolderIconMatcher matcher;
  matcher.UseIcons(table, image);
  EXPECT_FALSE(matcher.MatchesReference(image, 32));
  // A table without images does not count as loaded.
  matcher.UseIcons(table, {});
  EXPECT_FALSE(matcher.loaded());
  EXPECT_FALSE(matcher.MatchesReference(image, 32));
}

TEST_F(FolderIconTest, DamagedResourceTreesEndTheWalkWithNo) {
  const PeFile good = Executable({Icon(1, folder_)});
  // The undamaged file must match first, or the refusals below would prove nothing.
  ASSERT_TRUE(matcher_.HasFolderIcon(good.bytes));
  const auto tree = PeResourceTree::Open(good.bytes);
  ASSERT_TRUE(tree);
  // Root: RT_ICON (3) first, then RT_GROUP_ICON (14).
  const std::size_t icon_type = good.resource_offset + 16;
  // A resource directory is a 16-byte header followed by 8-byte entries, with the name or number
  // at +0 and the target at +4. The second root entry therefore starts 8 bytes after the first.
  const std::size_t group_type = icon_type + 8;
  // The high bit of a target marks a subdirectory, and the rest is its offset from the start of
  // the resources. Masking it off gives the directory of group names, whose first entry lies 16
  // bytes further on.
  const std::uint32_t group_names = tree->Entry(tree->root(), 1)->target & ~PeResourceEntry::kHighBit;
  const std::size_t first_group = good.resource_offset + group_names + 16;
  // Each case overwrites one 32-bit field. A target of kHighBit alone means the directory at
  // offset 0, the root, which makes the tree circular. The last case patches the resource entry of
  // a 32-bit image's data directory: 4 + 20 + 96 + 2 * 8 = 136 bytes after the NT headers begin.
  const struct {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"group type leads back to the root", group_type + 4, PeResourceEntry::kHighBit},
      {"group name leads back to its own directory", first_group + 4, PeResourceEntry::kHighBit | group_names},
      {"group name leads back to the root", first_group + 4, PeResourceEntry::kHighBit},
      {"icon type leads back to the root", icon_type + 4, PeResourceEntry::kHighBit},
      {"group type is data, not a directory", group_type + 4, 0},
      {"group type named, not numbered", group_type, PeResourceEntry::kHighBit | 14},
      {"no RT_ICON type", icon_type, 4},
      {"directory beyond the end", group_type + 4, PeResourceEntry::kHighBit | 0x7FFFFFF0u},
      {"resource RVA in no section", good.nt_offset + 136, 0x00900000u},
  };
  for (const auto& c : cases) {
    // A fresh copy each time, so that the damage of one case does not carry over into the next.
    PeFile file = good;
    PutU32(file.bytes, c.at, c.value);
    EXPECT_FALSE(matcher_.HasFolderIcon(file.bytes)) << c.what;
  }
}

TEST_F(FolderIconTest, GarbageAnywhereInTheFileNeverReadsOutsideIt) {
  const PeFile good = Executable({Icon(1, folder_), Icon(2, folder_, 32, 16)});
  // The fixed seed makes every run try the same bytes, so a failure can be repeated.
  std::uint32_t x = 0x9E3779B9u;
  for (std::size_t at = 0; at < good.resource_offset + 0x120; ++at) {
    for (int round = 0; round < 3; ++round) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      std::vector<std::uint8_t> file = good.bytes;
      file[at] = static_cast<std::uint8_t>(x);
      // The answer is ignored, because a changed byte may or may not matter to the match. The call
      // only has to return normally.
      matcher_.HasFolderIcon(file);
    }
  }
  // Cut short, the file matches only once it holds the whole folder image and the group.
  const auto image = std::search(good.bytes.begin(), good.bytes.end(), folder_.begin(), folder_.end());
  const auto group = PeResourceTree::Open(good.bytes)->FindFirstOfType(sys::kRtGroupIcon);
  ASSERT_TRUE(group);
  // The later of the two ends counts, because the matcher needs both the group that names the
  // image and the image itself.
  const std::size_t needed = std::max(static_cast<std::size_t>(image - good.bytes.begin()) + folder_.size(),
                                      static_cast<std::size_t>(group->data() - good.bytes.data()) + group->size());
  for (std::size_t length = 0; length < good.bytes.size(); length += 7) {
    // The answer must turn from no to yes exactly at that length. Shorter files still carry
    // headers that describe data beyond their end.
    EXPECT_EQ(matcher_.HasFolderIcon(std::span(good.bytes).first(length)), length >= needed) << length;
  }
}

}  // namespace
}  // namespace nox
