// The boot driver's built images, both architectures, as Windows would load them at boot:
// PE32 for i686 and PE32+ for x86_64, the native subsystem, an executable image that can be
// relocated, imports from ntoskrnl.exe and hal.dll only, a checksum that matches, and the
// version resource the program's install compares. Run natively, where both images are at hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sys/pe_version_resource.h"

namespace nox {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty image, which the size check in the test then stops.
Bytes ReadImage(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Values are little-endian: bytes 4D 5A read as 0x5A4D. The checked at() throws on a truncated
// image instead of reading past its end.
std::uint32_t U16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// File offsets of the header parts, which the functions below add field offsets to.
struct Headers {
  std::size_t nt = 0;
  std::size_t optional = 0;
  std::size_t directories = 0;  // the data directory table
  std::size_t sections = 0;
  std::uint32_t section_count = 0;
};

Headers HeadersOf(const Bytes& image) {
  Headers h;
  h.nt = U32(image, 0x3C);
  // Skips the 4-byte signature and the 20-byte file header.
  h.optional = h.nt + 24;
  const bool plus = U16(image, h.optional) == 0x20B;
  // PE32+ has wider address and size fields, which push the directory table from 96 to 112 bytes
  // into the optional header.
  h.directories = h.optional + (plus ? 112 : 96);
  // The section table follows the optional header, whose size is read from the file header because
  // it varies.
  h.sections = h.optional + U16(image, h.nt + 20);
  h.section_count = U16(image, h.nt + 6);
  return h;
}

// The file offset of a relative virtual address.
std::size_t OffsetOf(const Bytes& image, const Headers& h, std::uint32_t rva) {
  for (std::uint32_t i = 0; i < h.section_count; ++i) {
    const std::size_t s = h.sections + 40 * i;
    const std::uint32_t start = U32(image, s + 12);
    // The larger of the virtual and raw sizes is taken, as either may exceed the other. For a
    // section at 0x2000 with raw data at 0x600, address 0x2010 gives offset 0x610.
    const std::uint32_t size = std::max(U32(image, s + 8), U32(image, s + 16));
    if (rva >= start && rva < start + size) return U32(image, s + 20) + (rva - start);
  }
  // Records a failure without stopping, so the caller goes on reading at offset 0.
  ADD_FAILURE() << "address outside every section: " << rva;
  return 0;
}

std::set<std::string> ImportedNames(const Bytes& image, const Headers& h) {
  std::set<std::string> names;
  const std::uint32_t imports = U32(image, h.directories + 8);
  // The import directory is the second of the 8-byte table entries. Its descriptors take 20 bytes,
  // hold the address of the DLL's name at 12, and end with one where that is zero.
  for (std::size_t d = OffsetOf(image, h, imports); U32(image, d + 12) != 0; d += 20) {
    std::string name;
    for (std::size_t at = OffsetOf(image, h, U32(image, d + 12)); image.at(at) != 0; ++at) {
      name.push_back(static_cast<char>(std::tolower(image[at])));
    }
    names.insert(name);
  }
  return names;
}

// Takes the image by value, since it clears the checksum field, which counts as zero in its own
// sum, and may pad an odd length.
std::uint32_t Checksum(Bytes image, std::size_t checksum_at) {
  // Taken before the padding, because the file's real length is added at the end.
  const std::size_t length = image.size();
  for (int i = 0; i < 4; ++i) image[checksum_at + i] = 0;
  if (image.size() % 2 != 0) image.push_back(0);
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < image.size(); i += 2) {
    total += U16(image, i);
    // Folds the carry back into 16 bits: 0xFFFF + 2 = 0x10001 becomes 2.
    total = (total & 0xFFFF) + (total >> 16);
  }
  return ((total & 0xFFFF) + (total >> 16)) + static_cast<std::uint32_t>(length);
}

TEST(DriverImageTest, BothImagesAreBootDrivers) {
  const struct {
    const char* path;
    std::uint32_t machine;
    std::uint32_t magic;
  } cases[] = {{NOX_BOOT_DRIVER_I686, 0x14C, 0x10B}, {NOX_BOOT_DRIVER_X86_64, 0x8664, 0x20B}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Bytes image = ReadImage(c.path);
    ASSERT_GT(image.size(), 0x400u);
    // The signature and magic checks are fatal because the offsets used after them mean nothing in
    // another format.
    ASSERT_EQ(U16(image, 0), 0x5A4Du);  // MZ
    const Headers h = HeadersOf(image);
    ASSERT_EQ(U32(image, h.nt), 0x4550u);  // PE\0\0
    EXPECT_EQ(U16(image, h.nt + 4), c.machine);
    ASSERT_EQ(U16(image, h.optional), c.magic);
    const std::uint32_t characteristics = U16(image, h.nt + 22);
    EXPECT_NE(characteristics & 0x0002, 0u) << "an executable image";
    EXPECT_EQ(characteristics & 0x0001, 0u) << "relocations kept, so the kernel can place it anywhere";
    EXPECT_EQ(characteristics & 0x2000, 0u) << "not a DLL";
    EXPECT_EQ(U16(image, h.optional + 68), 1u) << "the native subsystem";
    // Entry 5 is the base relocation directory, and 4 bytes into it is its size.
    EXPECT_NE(U32(image, h.directories + 5 * 8 + 4), 0u) << "a base relocation table";
    EXPECT_NE(U32(image, h.optional + 16), 0u) << "an entry point";
    // Offsets 16, 64 and 68 hold for both formats: the 8-byte image base of PE32+ fills the space
    // of two 4-byte fields in PE32.
    EXPECT_EQ(U32(image, h.optional + 64), Checksum(image, h.optional + 64));

    const std::set<std::string> imports = ImportedNames(image, h);
    EXPECT_TRUE(imports.count("ntoskrnl.exe"));
    for (const std::string& name : imports) EXPECT_TRUE(name == "ntoskrnl.exe" || name == "hal.dll") << name;

    // Four 16-bit parts, highest first: 1.0.0.0.
    EXPECT_EQ(sys::ParsePeFileVersion(image), std::optional<std::uint64_t>(0x0001000000000000ull));
  }
}

}  // namespace
}  // namespace nox
