// The raw file reader on real FAT32 images made by mkfs.fat and filled by mtools: the image
// is the volume, and the runs are the cluster chains that mshowfat reports for the file, so
// the reader's cluster arithmetic is checked against an independent account of the layout.
// Linux-only: it runs the host's dosfstools and mtools (no FAT volume can be mounted here).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "fs/raw_file_reader.h"
#include "fs/volume_facts.h"
#include "support/image_volume.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/posix/drive_map.h"

namespace nox {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

std::string ToolPath(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    if (fs::exists(fs::path(dir) / name)) return (fs::path(dir) / name).string();
  }
  return {};
}

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    pclose(pipe);
  }
  return text;
}

std::wstring AsDrivePath(const fs::path& host) {
  std::wstring path{sys::posix::kHostRootLetter, L':'};
  for (const wchar_t c : host.wstring()) path += c == L'/' ? L'\\' : c;
  return path;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

class RawFatImageTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"mkfs.fat", "mcopy", "mdel", "mshowfat"}) {
      const std::string path = ToolPath(tool);
      if (path.empty()) GTEST_SKIP() << tool << " is needed (dosfstools, mtools)";
      tools_[tool] = path;
    }
    std::string pattern = (fs::temp_directory_path() / "noxrawfat-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  bool Run(const std::string& tool, const std::string& arguments) {
    return std::system((tools_[tool] + " " + arguments + " >/dev/null 2>&1").c_str()) == 0;
  }

  // Writes `content` into the image's root as `name`.
  bool Put(const fs::path& image, const std::string& name, const std::string& content) {
    const fs::path source = dir_ / "source.bin";
    std::ofstream(source, std::ios::binary) << content;
    return Run("mcopy", "-o -i " + image.string() + " " + source.string() + " ::/" + name);
  }

  // mtools allocates after the cluster that FSInfo's next-free field names: pointing it
  // elsewhere decides where the next file goes.
  static void AllocateNextAfter(const fs::path& image, std::uint32_t cluster) {
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char field[2] = {};
    file.seekg(48);
    file.read(reinterpret_cast<char*>(field), 2);
    const std::uint32_t fsinfo_sector = field[0] | field[1] << 8;
    const unsigned char hint[4] = {static_cast<unsigned char>(cluster), static_cast<unsigned char>(cluster >> 8),
                                   static_cast<unsigned char>(cluster >> 16),
                                   static_cast<unsigned char>(cluster >> 24)};
    file.seekp(fsinfo_sector * 512 + 492);
    file.write(reinterpret_cast<const char*>(hint), 4);
  }

  // The file's runs as mshowfat lists its chain ("::/BIG.BIN <3-5> <9-11> <20>"): FAT cluster
  // numbers start at 2 for the first cluster of the data area.
  std::vector<sys::FileExtent> ChainOf(const fs::path& image, const std::string& name) {
    const std::string text = Output(tools_["mshowfat"] + " -i " + image.string() + " ::/" + name);
    std::vector<sys::FileExtent> runs;
    std::int64_t vcn = 0;
    const std::regex group("<([0-9]+)(?:-([0-9]+))?>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), group); it != std::sregex_iterator(); ++it) {
      const std::int64_t first = std::stoll((*it)[1]);
      const std::int64_t last = (*it)[2].matched ? std::stoll((*it)[2]) : first;
      runs.push_back({vcn, first - 2, last - first + 1});
      vcn += last - first + 1;
    }
    return runs;
  }

  // Reads the file through the raw reader, as if it were held without sharing.
  std::string ReadRaw(const fs::path& image, std::uint32_t sectors_per_cluster, const std::string& name,
                      std::uint64_t size, std::uint64_t* data_start) {
    test::ImageVolume volume;
    volume.image = AsDrivePath(image);
    volume.sectors_per_cluster = sectors_per_cluster;
    volume.file_size = size;
    volume.runs = ChainOf(image, name);
    RawFileReader reader(volume);
    {
      sys::ScopedFault held(sys::FaultOp::kOpenFile, 1, false, win32_error::kSharingViolation);
      EXPECT_EQ(reader.Open(L"E:\\" + std::wstring(name.begin(), name.end())), ReadMode::kRaw);
    }
    *data_start = reader.data_start();
    std::string content(reader.size(), '\0');
    EXPECT_TRUE(reader.ReadAll(std::span(reinterpret_cast<std::uint8_t*>(content.data()), content.size())));
    return content;
  }

  fs::path dir_;
  std::map<std::string, std::string> tools_;
};

TEST_F(RawFatImageTest, FragmentedFileIsReassembledInFileOrder) {
  const fs::path image = dir_ / "fragmented.img";
  ASSERT_TRUE(Run("mkfs.fat", "-C -F 32 -s 1 " + image.string() + " 40960"));
  // Six small files, every other one deleted, then a larger file poured into the holes.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(Put(image, "PAD" + std::to_string(i) + ".BIN", RandomBytes(1500, i)));
  }
  for (int i = 0; i < 6; i += 2) ASSERT_TRUE(Run("mdel", "-i " + image.string() + " ::/PAD" + std::to_string(i) + ".BIN"));
  AllocateNextAfter(image, 2);
  const std::string content = RandomBytes(6000, 42);
  ASSERT_TRUE(Put(image, "BIG.BIN", content));
  ASSERT_GE(ChainOf(image, "BIG.BIN").size(), 3u) << "the file is not fragmented";

  std::uint64_t data_start = 0;
  EXPECT_EQ(ReadRaw(image, 1, "BIG.BIN", content.size(), &data_start), content);
  EXPECT_GT(data_start, 0u);
}

TEST_F(RawFatImageTest, ClustersBeyond4GiBAreReadAtTheirPlace) {
  // A sparse 5 GiB image: mkfs.fat writes only its FATs, some megabytes.
  const fs::path image = dir_ / "large.img";
  std::ofstream(image, std::ios::binary).close();
  fs::resize_file(image, 5 * (std::uint64_t{1} << 30));
  ASSERT_TRUE(Run("mkfs.fat", "-F 32 -s 8 " + image.string()));
  constexpr std::uint32_t kCluster = 4096;

  sys::File volume = sys::File::Open(AsDrivePath(image), sys::FileAccess::kRead, sys::kShareRead,
                                     sys::FileDisposition::kOpenExisting);
  std::uint64_t data_start = 0;
  ASSERT_EQ(GetFatDataAreaOffset(volume, 512, &data_start), kOk);
  // The file's first cluster ends at or below 4 GiB, the others lie above it.
  const std::uint64_t below = (k4GiB - data_start) / kCluster - 1;
  AllocateNextAfter(image, static_cast<std::uint32_t>(below + 2 - 1));
  const std::string content = RandomBytes(5 * kCluster - 300, 7);
  ASSERT_TRUE(Put(image, "HIGH.EXE", content));
  const std::vector<sys::FileExtent> chain = ChainOf(image, "HIGH.EXE");
  ASSERT_FALSE(chain.empty());
  ASSERT_EQ(static_cast<std::uint64_t>(chain.front().lcn), below) << "mtools put the file elsewhere";

  std::uint64_t read_start = 0;
  EXPECT_EQ(ReadRaw(image, 8, "HIGH.EXE", content.size(), &read_start), content);
  EXPECT_EQ(read_start, data_start);
}

}  // namespace
}  // namespace nox
