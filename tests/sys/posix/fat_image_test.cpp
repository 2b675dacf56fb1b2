// The FAT data-area offset on real images made by mkfs.fat. The check is independent of the
// boot sector: a file written with mcopy must start at offset + (first cluster - 2) * cluster
// size, its first cluster as mshowfat reports it. Linux-only: it runs the host's dosfstools
// and mtools.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "fs/volume_facts.h"
#include "sys/files.h"
#include "sys/posix/drive_map.h"

namespace nox {
namespace {

namespace fs = std::filesystem;

std::string FindTool(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    const fs::path candidate = fs::path(dir) / name;
    if (fs::exists(candidate)) return candidate.string();
  }
  return {};
}

// Host path to the drive path of the reserved letter, whose root is the host's "/".
std::wstring HostToDrivePath(const fs::path& host) {
  std::wstring path{sys::posix::kHostRootLetter, L':'};
  for (const wchar_t c : host.wstring()) path += c == L'/' ? L'\\' : c;
  return path;
}

// The first line of a command's output.
std::string FirstLineOf(const std::string& command) {
  std::string line;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    if (fgets(buffer, sizeof buffer, pipe) != nullptr) line = buffer;
    pclose(pipe);
  }
  return line;
}

class FatImageTest : public testing::Test {
 protected:
  void SetUp() override {
    mkfs_ = FindTool("mkfs.fat");
    mcopy_ = FindTool("mcopy");
    mshowfat_ = FindTool("mshowfat");
    if (mkfs_.empty() || mcopy_.empty() || mshowfat_.empty()) {
      GTEST_SKIP() << "mkfs.fat (dosfstools) and mcopy, mshowfat (mtools) are needed";
    }
    std::string pattern = (fs::temp_directory_path() / "noxfat-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
  std::string mkfs_;
  std::string mcopy_;
  std::string mshowfat_;
};

TEST_F(FatImageTest, DataAreaOffsetFindsAFileWrittenByMtools) {
  const struct {
    const char* name;
    int fat_bits;
    unsigned sector_size;
    unsigned sectors_per_cluster;
    unsigned kib;
  } cases[] = {
      {"fat12_floppy", 12, 512, 1, 1440},
      {"fat16", 16, 512, 4, 16384},
      {"fat16_2048_byte_sectors", 16, 2048, 2, 16384},
      {"fat32", 32, 512, 1, 40960},
  };
  std::mt19937 random(99);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path image = dir_ / (std::string(c.name) + ".img");
    const fs::path marker = dir_ / "marker.bin";
    std::string content(300, '\0');
    for (char& ch : content) ch = static_cast<char>(random());
    std::ofstream(marker, std::ios::binary) << content;

    const std::string make = mkfs_ + " -C -F " + std::to_string(c.fat_bits) + " -S " + std::to_string(c.sector_size) +
                             " -s " + std::to_string(c.sectors_per_cluster) + " " + image.string() + " " +
                             std::to_string(c.kib) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string copy = mcopy_ + " -i " + image.string() + " " + marker.string() + " ::/MARKER.BIN";
    ASSERT_EQ(std::system(copy.c_str()), 0) << copy;
    // "::/MARKER.BIN <3>" or "<3-4>": the first cluster follows '<'.
    const std::string chain = FirstLineOf(mshowfat_ + " -i " + image.string() + " ::/MARKER.BIN");
    const std::size_t open = chain.find('<');
    ASSERT_NE(open, std::string::npos) << chain;
    const std::uint64_t first_cluster = std::stoull(chain.substr(open + 1));
    ASSERT_GE(first_cluster, 2u);

    sys::File volume = sys::File::Open(HostToDrivePath(image), sys::FileAccess::kRead, sys::kShareRead,
                                       sys::FileDisposition::kOpenExisting);
    ASSERT_TRUE(volume.IsOpen());
    std::uint64_t offset = 0;
    ASSERT_EQ(GetFatDataAreaOffset(volume, c.sector_size, &offset), kOk);

    const std::uint64_t cluster_bytes = std::uint64_t{c.sector_size} * c.sectors_per_cluster;
    std::ifstream in(image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset + (first_cluster - 2) * cluster_bytes));
    std::string found(content.size(), '\0');
    in.read(found.data(), static_cast<std::streamsize>(found.size()));
    EXPECT_EQ(found, content);
  }
}

}  // namespace
}  // namespace nox
