// The record written beside each backup: where the file came from and what it was, so that it
// can be put back where it was found. One small UTF-8 JSON object. A record is read back from
// a folder anyone may write to, so its reader takes any bytes and trusts none of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sys/status.h"

namespace nox {

struct BackupRecord {
  std::wstring path;          // the original drive path ("E:\dir\x.exe")
  std::uint32_t serial = 0;   // the serial number of the original's volume
  std::wstring label;         // that volume's label
  std::uint32_t attributes = 0;  // the DOS attributes the original had
  std::uint64_t modified = 0;    // its last write time: 100-nanosecond units since 1601 (UTC)
  std::uint64_t size = 0;
  std::wstring md5;           // of the backup's bytes, 32 lower-case hexadecimal digits
  std::uint32_t crc32 = 0;
  std::uint32_t kind = 0;     // the threat kind it was removed as
  std::wstring removed;       // local time of the removal, "YYYY-MM-DD hh:mm:ss"
  std::wstring build;         // the program's build that removed it
};

std::string FormatBackupRecord(const BackupRecord& record);
// False for anything that is not one JSON object with a non-empty "path", a "serial" and an
// "md5" of 32 hexadecimal digits; members of other names are passed over, members of known
// names with values of the wrong type make the record unusable.
bool ParseBackupRecord(std::string_view text, BackupRecord* record);
// The record in the file at `path`, read whole and parsed; fails for a file that cannot be
// read, holds more than a record ever does, or does not parse.
Status ReadBackupRecord(const std::wstring& path, BackupRecord* record);

}  // namespace nox
