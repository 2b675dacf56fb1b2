// The executable-header test over real files, read from their paths, and over the same bytes in
// memory: the "MZ" start, an e_lfanew that leads to "PE\0\0" with the whole 248-byte header
// readable, and offsets that lead nowhere. (The Induc test over files is tested with the Delphi
// repair, tests/repair/delphi_repair_test.cpp, whose installations it shares.)
#include "fs/file_verdicts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "detect/pe_image.h"
#include "support/temp_folder.h"

namespace nox {
namespace {

// A file image: "MZ", e_lfanew at byte 60, the signature at that offset, `size` bytes in all.
std::string Image(std::uint32_t lfanew, std::size_t size, const char* signature = "PE\0\0") {
  std::string data(size, '\0');
  data[0] = 'M';
  data[1] = 'Z';
  for (int i = 0; i < 4; ++i) data[60 + i] = static_cast<char>(lfanew >> (8 * i));
  if (lfanew < size) std::memcpy(data.data() + lfanew, signature, std::min<std::size_t>(4, size - lfanew));
  return data;
}

TEST(PeImageTest, HeadersDecide) {
  struct Case {
    const char* name;
    std::string data;
    bool expected;
  };
  std::string no_mz = Image(64, 64 + 248);
  no_mz[0] = 'Z';
  const Case cases[] = {
      {"smallest image", Image(64, 64 + 248), true},
      {"header further on", Image(0x80, 0x80 + 300), true},
      {"no MZ", no_mz, false},
      {"wrong signature", Image(64, 64 + 248, "PE\0\1"), false},
      {"header cut short", Image(64, 64 + 247), false},
      {"e_lfanew past the end", Image(0x1000, 400), false},
      {"e_lfanew near 4 GiB", Image(0xFFFFFFF0u, 400), false},
      {"shorter than a DOS header", std::string("MZ\0\0", 4), false},
      {"empty", std::string(), false},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.data.data());
    EXPECT_EQ(IsPeImageBuffer({bytes, c.data.size()}), c.expected);
    const std::wstring path = folder / L"image.bin";
    ASSERT_TRUE(test::WriteTestFile(path, c.data));
    EXPECT_EQ(IsPeImage(path), c.expected);
  }
}

TEST(PeImageTest, MissingFileOrFolderIsNoImage) {
  test::TempFolder folder;
  EXPECT_FALSE(IsPeImage(folder / L"missing.exe"));
  EXPECT_FALSE(IsPeImage(folder.path()));
}

}  // namespace
}  // namespace nox
