// A file of a drive held for its removal. A drive is written by whoever infected it, and
// another process may swap one of its folders for a link while we scan; so the folder that
// holds the file is opened beneath the drive's root with no link at any step, the file is
// opened relative to that folder without following a link, and its reading (the backup),
// attribute change and deletion all act on this very file, never on the path resolved again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/status.h"

namespace nox::sys {

class HeldFolder;

class CheckedFile {
 public:
  CheckedFile() = default;
  ~CheckedFile();
  CheckedFile(CheckedFile&& other) noexcept;
  CheckedFile& operator=(CheckedFile&& other) noexcept;
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  // Opens the existing regular file at drive path `path` (the \\?\ form reaches names that
  // plain paths cannot). Fails with kAccessDenied when a step of the path is a link, junction
  // or other reparse point, or the entry is no regular file (a folder, device, pipe or
  // socket); kFileNotFound or kPathNotFound when it is missing; kSharingViolation when another
  // process holds it without sharing. Never blocks on the entry. `denied_itself`, when given,
  // tells the one kAccessDenied that lies with the file and not with its path: every folder on
  // the way opened beneath the root with no link, the entry a regular file, and its own open
  // refused (its mode or ACL keeps this process out). The fault seam's kOpenFile stands for
  // that last open.
  static Status Open(const std::wstring& path, CheckedFile* out, bool* denied_itself = nullptr);

  bool IsOpen() const { return file_ != kInvalid; }
  // The DOS attributes of the held file; kInvalidAttributes when not open.
  std::uint32_t Attributes() const;
  // Sets the read-only, hidden, system and archive bits, as SetAttributes does. Refused
  // (kAccessDenied) for a file with other names (hard links): the bits belong to every name,
  // and another name may lie outside the drive.
  Status SetAttributes(std::uint32_t attributes);
  Status Size(std::uint64_t* size) const;
  // The last write time as Windows counts it: 100-nanosecond units since 1601-01-01 UTC.
  Status ModifiedTime(std::uint64_t* filetime) const;
  // Reads up to `size` bytes at `offset`; *read is 0 at the end of the file.
  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* read);
  // Copies the content to a new file `name` in `folder` (never over an existing entry, nor
  // through a link of that name: kFileExists), with the modification time and attributes, as
  // a copy of the file would have them. A partial copy is removed.
  // On Linux the copy is readable and writable by its owner only (0600).
  Status CopyTo(const HeldFolder& folder, const std::wstring& name);
  // Removes the file. Linux unlinks its name from the folder it was opened in, unless that
  // name has meanwhile been given to another object (kAccessDenied then, and nothing is
  // removed); Windows marks the file itself through its handle, and it goes when closed.
  // A read-only file is refused, as Windows refuses it, unless it has other names: then this
  // name goes and the file stays as it is under the others (on Windows from version 10 1809,
  // whose deletion can pass over the bit; earlier versions refuse it).
  Status Delete();
  // Whether Delete would refuse the held file for its read-only bit, which SetAttributes does
  // not clear for a file with other names: where the system's deletion cannot pass over the
  // bit (Windows before 10 1809). Asked without deleting; never on Linux.
  bool DeletionKeptByReadOnly() const;
  void Close();

 private:
  static constexpr std::intptr_t kInvalid = -1;
  // Linux: the holding folder's descriptor and the file's name in it. Windows removes the file
  // through its own handle and keeps neither.
  std::intptr_t folder_ = kInvalid;
  std::wstring name_;
  std::intptr_t file_ = kInvalid;  // HANDLE on Windows, descriptor on Linux
};

}  // namespace nox::sys
