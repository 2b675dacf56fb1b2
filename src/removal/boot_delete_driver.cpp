// Writing out and installing the boot driver.
#include "removal/boot_delete_driver.h"

#include <string_view>

#include "sys/boot_time_cleaner.h"
#include "sys/file_version.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/resources.h"
#include "sys/services.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

// Where the service looks for its file when there is no system folder to name: the same
// drivers folder, in the form Windows resolves at boot.
constexpr std::wstring_view kDefaultDriversFolder = L"\\SystemRoot\\System32\\Drivers";

Status ProgramFolderFile(std::wstring_view name, std::wstring* path) {
  std::wstring program;
  const Status status = sys::GetProgramPath(&program);
  if (Failed(status)) return status;
  *path = JoinPath(ParentPart(program), name);
  return kOk;
}

}  // namespace

BootDeleteDriver::~BootDeleteDriver() { Release(); }

Status BootDeleteDriver::ExtractDriver() {
  const auto bytes = sys::FindResourceBytes(sys::NamedResourceType(kBootDriverResourceType), kBootDriverResourceId);
  if (bytes.empty()) return kFail;
  std::wstring path;
  if (Failed(ProgramFolderFile(kExtractedDriverName, &path))) return kFail;
  sys::File file = sys::File::Open(path, sys::FileAccess::kWrite, sys::kShareRead, sys::FileDisposition::kCreateAlways);
  if (!file.IsOpen()) return kFail;
  extracted_path_ = path;
  return file.Write(bytes.data(), bytes.size());
}

void BootDeleteDriver::Release() {
  if (extracted_path_.empty()) return;
  static_cast<void>(sys::RemoveFile(extracted_path_));
  extracted_path_.clear();
}

Status InstallBootDriver(const std::wstring& file_name, const std::wstring& service_name, const std::wstring& group,
                         std::uint32_t start_type) {
  std::wstring source;
  std::uint64_t source_version = 0;
  if (Failed(ProgramFolderFile(file_name, &source)) || Failed(sys::GetFileVersion(source, &source_version))) {
    return kFail;
  }
  std::wstring image_path;
  std::wstring system_folder;
  if (Succeeded(sys::GetSystemFolder(&system_folder))) {
    image_path = JoinPath(JoinPath(system_folder, L"Drivers"), file_name);
    std::uint64_t installed_version = 0;
    const bool same_or_newer_installed =
        Succeeded(sys::GetFileVersion(image_path, &installed_version)) && installed_version >= source_version;
    if (!same_or_newer_installed && Failed(sys::CopyFileTo(source, image_path, false))) return kFail;
  } else {
    image_path = JoinPath(kDefaultDriversFolder, file_name);
  }
  if (Failed(sys::InstallKernelDriverService(service_name, image_path, group, start_type))) return kFail;
  // Without the right to install it, the program's own next start processes the list instead.
  static_cast<void>(sys::InstallBootTimeCleaner());
  return kOk;
}

}  // namespace nox
