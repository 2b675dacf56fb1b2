// Files and DOS attributes. Paths are drive paths ("E:\dir\file"); a \\?\ prefix reaches
// names that Windows would otherwise treat as devices ("\\?\E:\con"). Every failure leaves
// its Win32 error in LastError().
//
// Changes (attributes, deletion, moves, folders made or removed, a copy's target) act through
// the folder that holds the entry, opened beneath its drive's root with no link, junction or
// other reparse point at any step, and never follow a link at the entry itself: a path through
// a link is refused with kAccessDenied, so that a folder swapped for a link between a check and
// a change cannot carry the change outside the drive. Reading may follow links that stay
// inside the drive, and opens only regular files, never blocking on a pipe or device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "sys/status.h"

namespace nox::sys {

// DOS attribute bits, Windows numbering.
inline constexpr std::uint32_t kAttrReadOnly = 0x1;
inline constexpr std::uint32_t kAttrHidden = 0x2;
inline constexpr std::uint32_t kAttrSystem = 0x4;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;  // symbolic links and junctions
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

enum class FileAccess { kRead, kWrite, kReadWrite };
enum FileShare : std::uint32_t { kShareNone = 0, kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };
enum class FileDisposition {
  kOpenExisting,  // fails when missing
  kCreateAlways,  // creates or truncates
  kOpenAlways,    // opens or creates, keeps the content
  kCreateNew,     // fails when present
};

// An open file; closed when it goes out of scope.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static File Open(const std::wstring& path, FileAccess access, std::uint32_t share, FileDisposition disposition);
  // Opens an existing file for reading and gives its size as it was opened, with one question
  // to the system fewer than Open and Size where the system allows. Not open on failure.
  static File OpenToRead(const std::wstring& path, std::uint32_t share, std::uint64_t* size);

  bool IsOpen() const { return handle_ != kInvalid; }
  // Reads up to `size` bytes; *read is 0 at the end of the file.
  Status Read(void* buffer, std::size_t size, std::size_t* read);
  // Writes all `size` bytes or fails.
  Status Write(const void* data, std::size_t size);
  Status Seek(std::uint64_t offset);
  Status SeekToEnd();
  Status Size(std::uint64_t* size) const;
  // True when the open file has names besides the one it was opened by (hard links), which
  // may lie outside the folder or drive it was opened in; false when it cannot be told.
  bool HasOtherNames() const;
  Status Flush();
  void Close();

 private:
  friend class HeldFolder;  // makes its files relative to the folder it holds

  static constexpr std::intptr_t kInvalid = -1;
  std::intptr_t handle_ = kInvalid;  // HANDLE on Windows, descriptor on posix
};

// Reads from the current position until `buffer` is full or the file ends, asking each time for
// all that is missing, since short reads are allowed (volume devices read whole sectors only).
// *filled is what was read, also when a read error fails it.
Status ReadFull(File& file, std::span<std::uint8_t> buffer, std::size_t* filled);

// kInvalidAttributes when the path does not exist or cannot be read.
std::uint32_t GetAttributes(const std::wstring& path);
// Sets the read-only, hidden, system and archive bits; the directory bit is ignored. Refused
// (kAccessDenied) for a file with other names (hard links): the bits belong to every name, and
// another name may lie outside the drive.
Status SetAttributes(const std::wstring& path, std::uint32_t attributes);

bool PathExists(const std::wstring& path);
bool IsDirectoryPath(const std::wstring& path);

// Refused for a read-only file, as Windows refuses it, unless the file has other names (hard
// links): then this name goes and the file keeps its attributes (see CheckedFile::Delete).
Status RemoveFile(const std::wstring& path);
Status CopyFileTo(const std::wstring& from, const std::wstring& to, bool fail_if_exists);
Status MoveFileTo(const std::wstring& from, const std::wstring& to, bool replace_existing);
Status MakeDirectory(const std::wstring& path);
// Removes an empty folder.
Status RemoveEmptyDirectory(const std::wstring& path);

}  // namespace nox::sys
