// The resource section is written level by level (directories, then data entries, then name
// strings, then the data), which is also the order in which resource compilers write it.
#include "support/pe_writer.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace nox::test {
namespace {

constexpr std::size_t kNtOffset = 0x80;
constexpr std::size_t kOptionalHeaderSize = 224;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kImageBase = 0x400000;
constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::uint32_t kRtIcon = 3;
constexpr std::uint32_t kRtGroupIcon = 14;

std::uint32_t Align(std::size_t value, std::uint32_t to) {
  return static_cast<std::uint32_t>((value + to - 1) / to * to);
}

// Sort key of a directory entry: named entries first, by name, then IDs ascending.
using NameKey = std::tuple<bool, std::u16string, std::uint32_t>;
NameKey KeyOf(const PeName& n) { return {n.name.empty(), n.name, n.id}; }

}  // namespace

void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  PutU16(bytes, at, static_cast<std::uint16_t>(value));
  PutU16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

PeWriter& PeWriter::AddSection(std::string name, std::vector<std::uint8_t> data) {
  sections_.push_back({std::move(name), std::move(data)});
  return *this;
}

PeWriter& PeWriter::AddResource(PeName type, PeName name, std::vector<std::uint8_t> data, std::uint16_t language) {
  resources_.push_back({std::move(type), std::move(name), language, std::move(data)});
  return *this;
}

PeWriter& PeWriter::AddIconGroup(PeName group_id, const std::vector<PeIconImage>& images) {
  std::vector<std::uint8_t> group;
  PutU16(group, 0, 0);
  PutU16(group, 2, 1);  // icons, not cursors
  PutU16(group, 4, static_cast<std::uint16_t>(images.size()));
  for (const PeIconImage& image : images) {
    const std::size_t at = group.size();
    group.resize(at + 14);
    group[at] = image.width;
    group[at + 1] = image.height;
    group[at + 2] = image.colour_count;
    PutU16(group, at + 4, 1);  // planes
    PutU16(group, at + 6, image.bit_count);
    PutU32(group, at + 8, static_cast<std::uint32_t>(image.data.size()));
    PutU16(group, at + 12, image.id);
    AddResource(kRtIcon, image.id, image.data);
  }
  return AddResource(kRtGroupIcon, std::move(group_id), std::move(group));
}

std::vector<std::uint8_t> PeWriter::ResourceSection(std::uint32_t rva) const {
  // type -> name -> language -> index into resources_
  std::map<NameKey, std::map<NameKey, std::map<std::uint16_t, std::size_t>>> tree;
  std::map<NameKey, PeName> names;
  for (std::size_t i = 0; i < resources_.size(); ++i) {
    const Resource& r = resources_[i];
    tree[KeyOf(r.type)][KeyOf(r.name)][r.language] = i;
    names.emplace(KeyOf(r.type), r.type);
    names.emplace(KeyOf(r.name), r.name);
  }

  // Sizes first, so that every directory knows where its children go.
  std::size_t directories = 16 + 8 * tree.size();
  std::size_t data_entries = 0;
  for (const auto& [type, by_name] : tree) {
    directories += 16 + 8 * by_name.size();
    for (const auto& [name, by_language] : by_name) {
      directories += 16 + 8 * by_language.size();
      data_entries += by_language.size();
    }
  }
  std::map<NameKey, std::size_t> name_offsets;
  std::size_t strings_at = directories + 16 * data_entries;
  std::size_t strings_end = strings_at;
  for (const auto& [key, n] : names) {
    if (n.name.empty()) continue;
    name_offsets[key] = strings_end;
    strings_end += 2 + 2 * n.name.size();
  }
  std::size_t data_at = Align(strings_end, 8);

  std::vector<std::uint8_t> out(data_at);
  std::size_t next_directory = 0;
  std::size_t next_data_entry = directories;
  const auto put_name = [&](std::size_t entry, const PeName& n) {
    PutU32(out, entry, n.name.empty() ? n.id : kSubdirectory | static_cast<std::uint32_t>(name_offsets[KeyOf(n)]));
  };
  const auto open_directory = [&](std::size_t named, std::size_t ids) {
    const std::size_t at = next_directory;
    PutU16(out, at + 12, static_cast<std::uint16_t>(named));
    PutU16(out, at + 14, static_cast<std::uint16_t>(ids));
    next_directory += 16 + 8 * (named + ids);
    return at + 16;
  };
  const auto count_named = [](const auto& level) {
    return static_cast<std::size_t>(std::count_if(level.begin(), level.end(), [](const auto& e) { return !std::get<0>(e.first); }));
  };

  std::size_t type_entry = open_directory(count_named(tree), tree.size() - count_named(tree));
  for (const auto& [type, by_name] : tree) {
    put_name(type_entry, names.at(type));
    PutU32(out, type_entry + 4, kSubdirectory | static_cast<std::uint32_t>(next_directory));
    type_entry += 8;
    std::size_t name_entry = open_directory(count_named(by_name), by_name.size() - count_named(by_name));
    for (const auto& [name, by_language] : by_name) {
      put_name(name_entry, names.at(name));
      PutU32(out, name_entry + 4, kSubdirectory | static_cast<std::uint32_t>(next_directory));
      name_entry += 8;
      std::size_t language_entry = open_directory(0, by_language.size());
      for (const auto& [language, index] : by_language) {
        PutU32(out, language_entry, language);
        PutU32(out, language_entry + 4, static_cast<std::uint32_t>(next_data_entry));
        language_entry += 8;
        const std::vector<std::uint8_t>& data = resources_[index].data;
        PutU32(out, next_data_entry, rva + static_cast<std::uint32_t>(data_at));
        PutU32(out, next_data_entry + 4, static_cast<std::uint32_t>(data.size()));
        next_data_entry += 16;
        out.resize(data_at);
        out.insert(out.end(), data.begin(), data.end());
        data_at = Align(out.size(), 8);
      }
    }
  }
  for (const auto& [key, at] : name_offsets) {
    const std::u16string& text = names.at(key).name;
    PutU16(out, at, static_cast<std::uint16_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) PutU16(out, at + 2 + 2 * i, text[i]);
  }
  return out;
}

PeFile PeWriter::Build() const {
  struct Placed {
    std::string name;
    std::vector<std::uint8_t> data;
    std::uint32_t rva;
    std::uint32_t characteristics;
  };
  const std::size_t section_count = sections_.size() + (resources_.empty() ? 0 : 1);
  const std::size_t table_at = kNtOffset + 4 + 20 + kOptionalHeaderSize;
  const std::uint32_t headers_size = Align(table_at + kSectionHeaderSize * section_count, kFileAlignment);

  std::vector<Placed> placed;
  std::uint32_t rva = kSectionAlignment;
  for (const Section& s : sections_) {
    const std::uint32_t characteristics = s.name == ".text" ? 0x60000020u : 0x40000040u;  // code, or read-only data
    placed.push_back({s.name, s.data, rva, characteristics});
    rva += Align(std::max<std::size_t>(s.data.size(), 1), kSectionAlignment);
  }
  PeFile file;
  if (!resources_.empty()) {
    placed.push_back({".rsrc", ResourceSection(rva), rva, 0x40000040u});
    file.resource_rva = rva;
    rva += Align(std::max<std::size_t>(placed.back().data.size(), 1), kSectionAlignment);
  }

  std::vector<std::uint8_t>& b = file.bytes;
  b.assign(headers_size, 0);
  b[0] = 'M';
  b[1] = 'Z';
  PutU32(b, 0x3C, kNtOffset);
  file.nt_offset = kNtOffset;
  PutU32(b, kNtOffset, 0x00004550);  // "PE\0\0"
  const std::size_t fh = kNtOffset + 4;
  PutU16(b, fh, 0x14C);  // i386
  PutU16(b, fh + 2, static_cast<std::uint16_t>(section_count));
  PutU16(b, fh + 16, kOptionalHeaderSize);
  PutU16(b, fh + 18, 0x0102);  // executable, 32-bit
  const std::size_t oh = fh + 20;
  PutU16(b, oh, 0x10B);
  PutU32(b, oh + 16, placed.empty() ? 0 : placed.front().rva);  // entry point
  PutU32(b, oh + 28, kImageBase);
  PutU32(b, oh + 32, kSectionAlignment);
  PutU32(b, oh + 36, kFileAlignment);
  PutU16(b, oh + 40, 4);  // operating system 4.0
  PutU16(b, oh + 48, 4);  // subsystem 4.0
  PutU32(b, oh + 56, rva);  // size of image
  PutU32(b, oh + 60, headers_size);
  PutU16(b, oh + 68, 2);  // GUI
  PutU32(b, oh + 72, 0x100000);  // stack reserve
  PutU32(b, oh + 76, 0x1000);
  PutU32(b, oh + 80, 0x100000);  // heap reserve
  PutU32(b, oh + 84, 0x1000);
  PutU32(b, oh + 92, 16);  // data directories
  if (!resources_.empty()) {
    PutU32(b, oh + 96 + 2 * 8, file.resource_rva);
    PutU32(b, oh + 96 + 2 * 8 + 4, static_cast<std::uint32_t>(placed.back().data.size()));
  }

  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    const std::size_t header = table_at + i * kSectionHeaderSize;
    for (std::size_t c = 0; c < p.name.size() && c < 8; ++c) b[header + c] = static_cast<std::uint8_t>(p.name[c]);
    const std::uint32_t raw_size = Align(p.data.size(), kFileAlignment);
    const std::size_t raw_at = b.size();
    PutU32(b, header + 8, static_cast<std::uint32_t>(p.data.size()));
    PutU32(b, header + 12, p.rva);
    PutU32(b, header + 16, raw_size);
    PutU32(b, header + 20, static_cast<std::uint32_t>(raw_at));
    PutU32(b, header + 36, p.characteristics);
    b.insert(b.end(), p.data.begin(), p.data.end());
    b.resize(raw_at + raw_size);
    if (p.name == ".rsrc") file.resource_offset = raw_at;
  }
  return file;
}

std::vector<std::uint8_t> VersionResource(std::uint64_t file_version) {
  const std::u16string key = u"VS_VERSION_INFO";
  constexpr std::size_t kFixedAt = 40;  // three words, the key and its terminator, aligned to 4
  constexpr std::size_t kFixedSize = 52;
  std::vector<std::uint8_t> block(kFixedAt + kFixedSize, 0);
  PutU16(block, 0, static_cast<std::uint16_t>(block.size()));
  PutU16(block, 2, kFixedSize);
  for (std::size_t i = 0; i < key.size(); ++i) PutU16(block, 6 + 2 * i, key[i]);
  PutU32(block, kFixedAt, 0xFEEF04BDu);
  PutU32(block, kFixedAt + 4, 0x00010000u);
  PutU32(block, kFixedAt + 8, static_cast<std::uint32_t>(file_version >> 32));
  PutU32(block, kFixedAt + 12, static_cast<std::uint32_t>(file_version));
  PutU32(block, kFixedAt + 16, static_cast<std::uint32_t>(file_version >> 32));
  PutU32(block, kFixedAt + 20, static_cast<std::uint32_t>(file_version));
  return block;
}

}  // namespace nox::test
