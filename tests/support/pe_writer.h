// A small writer of 32-bit PE images for test fixtures: headers, sections and a resource
// section laid out the way resource compilers lay it out (type, name and language levels,
// named entries before IDs, each level sorted), so that a test shows its input as code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nox::test {

// A resource type or name: an ID, or a name when `name` is not empty.
struct PeName {
  // Implicit, so that a plain number or string reads as a resource name.
  PeName(std::uint32_t id) : id(id) {}
  PeName(std::u16string name) : name(std::move(name)) {}
  PeName(const char16_t* name) : name(name) {}
  std::uint32_t id = 0;
  std::u16string name;
};

// One image of an icon group: the group entry's fields and the RT_ICON data.
struct PeIconImage {
  std::uint16_t id = 1;
  std::uint8_t width = 32;
  std::uint8_t height = 32;
  std::uint8_t colour_count = 0;  // 0 for 256 colours or more
  std::uint16_t bit_count = 8;
  std::vector<std::uint8_t> data;
};

struct PeFile {
  std::vector<std::uint8_t> bytes;
  std::size_t nt_offset = 0;         // where "PE\0\0" starts
  std::size_t resource_offset = 0;   // file offset of the root resource directory (0: none)
  std::uint32_t resource_rva = 0;
};

class PeWriter {
 public:
  // A section of code or data, placed before the resources.
  PeWriter& AddSection(std::string name, std::vector<std::uint8_t> data);
  PeWriter& AddResource(PeName type, PeName name, std::vector<std::uint8_t> data, std::uint16_t language = 0);
  // The images as RT_ICON resources and an RT_GROUP_ICON `group_id` that lists them in order.
  PeWriter& AddIconGroup(PeName group_id, const std::vector<PeIconImage>& images);
  PeFile Build() const;

 private:
  struct Section {
    std::string name;
    std::vector<std::uint8_t> data;
  };
  struct Resource {
    PeName type;
    PeName name;
    std::uint16_t language;
    std::vector<std::uint8_t> data;
  };
  std::vector<std::uint8_t> ResourceSection(std::uint32_t rva) const;

  std::vector<Section> sections_;
  std::vector<Resource> resources_;
};

// A VS_VERSIONINFO block with only its fixed part, for an RT_VERSION resource.
std::vector<std::uint8_t> VersionResource(std::uint64_t file_version);

// Little-endian stores into a built image, for tests that damage it.
void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value);
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

}  // namespace nox::test
