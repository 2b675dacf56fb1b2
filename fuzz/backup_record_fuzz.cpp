// The record beside a backup is read back from a folder anyone may write to: any bytes are
// either refused or give a record that formats and reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "removal/backup_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  nox::BackupRecord record;
  if (!nox::ParseBackupRecord(bytes, &record)) return 0;
  nox::BackupRecord again;
  if (!nox::ParseBackupRecord(nox::FormatBackupRecord(record), &again)) std::abort();
  if (nox::FormatBackupRecord(again) != nox::FormatBackupRecord(record)) std::abort();
  return 0;
}
