// The build text from the program's ELF section, found through the section headers. The file
// is untrusted until this answer is compared: every offset and size is checked.
#include "sys/program_build.h"

#include <cstring>
#include <vector>

#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/posix/errno_map.h"

namespace nox::sys {
namespace {

// Loads a program file into memory up to a size cap and extracts a short text from one named
// section. ReadProgramBuild fills the buffer, then FindBuildSection goes from the ELF header to
// the section table and compares names until one matches. Header fields pass through ReadAt, so a
// truncated or malformed file ends in an error status, not a read past the buffer.
constexpr std::size_t kMaxBuildText = 64;
constexpr std::uint64_t kMaxProgramBytes = 256u << 20;

template <typename T>
bool ReadAt(const std::vector<std::uint8_t>& bytes, std::uint64_t offset, T* value) {
  // Subtracting only after the first test avoids offset + sizeof(T), which could wrap for a huge
  // offset and pass.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(value, bytes.data() + offset, sizeof(T));
  return true;
}

// 64-bit little-endian ELF, as the program is built here; anything else has no build text.
bool FindBuildSection(const std::vector<std::uint8_t>& bytes, std::string* text) {
  static constexpr std::uint8_t kMagic[] = {0x7F, 'E', 'L', 'F', 2, 1};
  if (bytes.size() < 64 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  std::uint64_t section_offset = 0;
  std::uint16_t entry_size = 0, count = 0, names_index = 0;
  // names_index >= count also refuses an empty table, as no index is below 0.
  if (!ReadAt(bytes, 0x28, &section_offset) || !ReadAt(bytes, 0x3A, &entry_size) || !ReadAt(bytes, 0x3C, &count) ||
      !ReadAt(bytes, 0x3E, &names_index) || entry_size < 64 || names_index >= count) {
    return false;
  }
  const auto header = [&](std::uint16_t index, std::uint32_t* name, std::uint64_t* offset, std::uint64_t* size) {
    // With the table at 1000 and entries of 64 bytes, index 3 starts at 1192. A sum that wraps
    // comes out below section_offset and is refused.
    const std::uint64_t at = section_offset + static_cast<std::uint64_t>(index) * entry_size;
    return at >= section_offset && ReadAt(bytes, at, name) && ReadAt(bytes, at + 0x18, offset) && ReadAt(bytes, at + 0x20, size);
  };
  std::uint32_t ignored_name = 0;
  std::uint64_t names_offset = 0, names_size = 0;
  if (!header(names_index, &ignored_name, &names_offset, &names_size) || names_offset > bytes.size() ||
      names_size > bytes.size() - names_offset) {
    return false;
  }
  const std::size_t wanted = sizeof kBuildSectionName;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint32_t name = 0;
    std::uint64_t offset = 0, size = 0;
    if (!header(i, &name, &offset, &size)) return false;
    // name is an offset into the names table; the comparison must fit in what remains of that
    // table.
    if (name > names_size || names_size - name < wanted ||
        std::memcmp(bytes.data() + names_offset + name, kBuildSectionName, wanted) != 0) {
      continue;
    }
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    const char* start = reinterpret_cast<const char*>(bytes.data() + offset);
    // The text needs no terminator: a 200-byte section is read to its first zero or 64 bytes,
    // whichever comes first.
    const std::size_t limit = size < kMaxBuildText ? static_cast<std::size_t>(size) : kMaxBuildText;
    text->assign(start, strnlen(start, limit));
    return true;
  }
  return false;
}

}  // namespace

Status ReadProgramBuild(const std::wstring& path, std::wstring* build) {
  build->clear();
  std::uint64_t size = 0;
  File file = File::OpenToRead(path, kShareRead, &size);
  if (!file.IsOpen()) return StatusFromWin32(LastError());
  // Tested before the buffer is allocated, so the file's size cannot demand more than 256 MiB.
  if (size > kMaxProgramBytes) return posix::FailWith(win32_error::kInvalidParameter);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t read = 0;
    const Status status = file.Read(bytes.data() + done, bytes.size() - done, &read);
    if (Failed(status)) return status;
    if (read == 0) break;
    done += read;
  }
  // If the file shrank after opening, this drops the unread zero-filled tail.
  bytes.resize(done);
  std::string text;
  if (!FindBuildSection(bytes, &text)) return posix::FailWith(win32_error::kResourceNameNotFound);
  build->assign(text.begin(), text.end());
  return kOk;
}

}  // namespace nox::sys
