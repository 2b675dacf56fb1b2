// Layout: headers in the first 0x200 bytes, one ".rsrc" section at RVA 0x1000 from file offset
// 0x200 holding the type, name and language directories, the data entry and VS_VERSIONINFO.
#include "support/pe_version_image.h"

#include "sys/files.h"
#include "sys/pe_version_resource.h"

namespace nox::test {
namespace {

constexpr std::size_t kNtOffset = 0x40;
constexpr std::size_t kOptionalHeaderSize = 224;
constexpr std::size_t kResourceFileOffset = 0x200;
constexpr std::uint32_t kResourceRva = 0x1000;
constexpr std::uint32_t kSubdirectory = 0x80000000u;

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

}  // namespace

PeVersionImage BuildPeVersionImage(std::uint64_t version) {
  PeVersionImage image;
  const std::size_t area_size = 0x58 + 92;  // directories and data entry, then VS_VERSIONINFO
  std::vector<std::uint8_t>& b = image.bytes;
  b.assign(kResourceFileOffset + 0x200, 0);

  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, kNtOffset);
  b[kNtOffset] = 'P';
  b[kNtOffset + 1] = 'E';
  const std::size_t file_header = kNtOffset + 4;
  Put16(b, file_header, 0x14C);  // i386
  Put16(b, file_header + 2, 1);  // one section
  Put16(b, file_header + 16, kOptionalHeaderSize);
  Put16(b, file_header + 18, 0x0102);
  const std::size_t optional = file_header + 20;
  Put16(b, optional, 0x10B);
  Put32(b, optional + 28, 0x10000);  // image base
  Put32(b, optional + 32, 0x1000);   // section alignment
  Put32(b, optional + 36, 0x200);    // file alignment
  Put32(b, optional + 56, 0x2000);   // image size
  Put32(b, optional + 60, 0x200);    // headers size
  Put16(b, optional + 68, 1);        // native subsystem
  Put32(b, optional + 92, 16);       // data directories
  Put32(b, optional + 96 + 2 * 8, kResourceRva);
  Put32(b, optional + 96 + 2 * 8 + 4, area_size);
  const std::size_t section = optional + kOptionalHeaderSize;
  image.section_header = section;
  const char name[] = ".rsrc";
  for (std::size_t i = 0; i < sizeof name - 1; ++i) b[section + i] = static_cast<std::uint8_t>(name[i]);
  Put32(b, section + 8, area_size);
  Put32(b, section + 12, kResourceRva);
  Put32(b, section + 16, 0x200);
  Put32(b, section + 20, kResourceFileOffset);
  Put32(b, section + 36, 0x40000040);

  // Three one-entry directories of 24 bytes each: RT_VERSION, id 1, language neutral.
  const std::size_t area = kResourceFileOffset;
  image.resource_offset = area;
  image.type_entry = area + 16;
  image.name_entry = area + 0x18 + 16;
  image.language_entry = area + 0x30 + 16;
  image.data_entry = area + 0x48;
  image.version_info = area + 0x58;
  for (std::size_t directory : {area, area + 0x18, area + 0x30}) Put16(b, directory + 14, 1);
  Put32(b, image.type_entry, 16);
  Put32(b, image.type_entry + 4, kSubdirectory | 0x18);
  Put32(b, image.name_entry, 1);
  Put32(b, image.name_entry + 4, kSubdirectory | 0x30);
  Put32(b, image.language_entry, 0);
  Put32(b, image.language_entry + 4, 0x48);
  Put32(b, image.data_entry, kResourceRva + 0x58);
  Put32(b, image.data_entry + 4, 92);

  const std::size_t info = image.version_info;
  Put16(b, info, 92);
  Put16(b, info + 2, 52);
  const char16_t key[] = u"VS_VERSION_INFO";
  for (std::size_t i = 0; i < sizeof key / sizeof key[0]; ++i) Put16(b, info + 6 + 2 * i, key[i]);
  const std::size_t fixed = info + 40;
  Put32(b, fixed, sys::kFixedFileInfoSignature);
  Put32(b, fixed + 4, 0x00010000);
  Put32(b, fixed + 8, static_cast<std::uint32_t>(version >> 32));
  Put32(b, fixed + 12, static_cast<std::uint32_t>(version));
  Put32(b, fixed + 16, static_cast<std::uint32_t>(version >> 32));
  Put32(b, fixed + 20, static_cast<std::uint32_t>(version));
  return image;
}

bool WriteBytesFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  sys::File file = sys::File::Open(path, sys::FileAccess::kWrite, sys::kShareRead, sys::FileDisposition::kCreateAlways);
  return file.IsOpen() && Succeeded(file.Write(bytes.data(), bytes.size()));
}

}  // namespace nox::test
