// The boot driver that deletes listed files early in the next start: written out beside the
// program while the scan controller lives (BootDeleteDriver), and installed as a boot-start
// service with its file in the system's drivers folder (InstallBootDriver).
#pragma once

#include <cstdint>
#include <string>

#include "sys/status.h"

namespace nox {

// The driver inside the program: resource type "BINARYTYPE", id 224.
inline constexpr wchar_t kBootDriverResourceType[] = L"BINARYTYPE";
inline constexpr int kBootDriverResourceId = 224;
// Its file beside the program, and its name, service and group once installed.
inline constexpr wchar_t kExtractedDriverName[] = L"bc.sys";
inline constexpr wchar_t kBootDriverFileName[] = L"BC.sys";
inline constexpr wchar_t kBootDriverServiceName[] = L"BC";
inline constexpr wchar_t kBootDriverGroup[] = L"Boot Bus Extender";

// Owned by the scan engine: writes the driver beside the program at start and deletes that
// file again when released.
class BootDeleteDriver {
 public:
  BootDeleteDriver() = default;
  ~BootDeleteDriver();
  BootDeleteDriver(const BootDeleteDriver&) = delete;
  BootDeleteDriver& operator=(const BootDeleteDriver&) = delete;

  // Writes the resource's bytes to the program folder's "bc.sys" (created or replaced); kOk
  // when the whole file was written.
  Status ExtractDriver();
  // Deletes the file ExtractDriver wrote, if any.
  void Release();

 private:
  std::wstring extracted_path_;
};

// Copies the program folder's `file_name` into the system's drivers folder unless a copy of
// the same or a higher file version is already there, then creates or reconfigures the
// kernel-driver service `service_name` (group `group`, `start_type`) for that file. kFail when
// the program folder's copy carries no version or the copy fails. Where there is no system
// folder (Linux without a mapped Windows installation) nothing is copied, but the service
// entry is still written so that the boot-time cleaner knows its lists are in use.
Status InstallBootDriver(const std::wstring& file_name, const std::wstring& service_name, const std::wstring& group,
                         std::uint32_t start_type);

}  // namespace nox
