// Finding a threat's process by image name or full path and ending it, over the platform's
// process layer.
#include "removal/process_termination.h"

#include <vector>

#include "sys/path_rules.h"
#include "sys/processes.h"

namespace nox {
std::uint32_t FindThreatProcess(const std::wstring& path) {
  const bool by_path = path.find(L":\\") != std::wstring::npos;
  return by_path ? FindProcessByPath(path) : FindProcessByName(path);
}

Status KillProcessByPath(const std::wstring& given) {
  // The system names a process's image in the plain form, also where the walk reached the
  // file through the \\?\ form.
  const std::wstring path(PlainFormOf(given));
  const std::uint32_t id = FindThreatProcess(path);
  if (id == 0) return kFalse;
  static_cast<void>(EnablePrivilege(L"SeDebugPrivilege"));
  const Status ended = sys::EndProcessIfImage(id, path);
  // A worm may shrug off termination; one still running from the same file gets the forced
  // stage. A bare name never matches a full path here, so it never gets that far.
  if (const std::uint32_t survivor = FindProcessByPath(path); survivor != 0) return sys::ForceEndProcess(survivor, path);
  // By full path, nothing left running from the file is the end asked for; by a bare name only
  // the end itself can tell.
  return path.find(L":\\") != std::wstring::npos ? kOk : ended;
}

std::uint32_t FindProcessByName(const std::wstring& name) {
  std::vector<sys::ProcessEntry> processes;
  if (Failed(sys::SnapshotProcesses(&processes))) return 0;
  for (const sys::ProcessEntry& process : processes) {
    if (EqualsNoCase(process.image_name, name)) return process.id;
  }
  return 0;
}

std::uint32_t FindProcessByPath(const std::wstring& path) {
  const std::wstring_view file_name = FileNamePart(path);
  if (file_name.size() == path.size()) return 0;
  std::vector<sys::ProcessEntry> processes;
  if (Failed(sys::SnapshotProcesses(&processes))) return 0;
  for (const sys::ProcessEntry& process : processes) {
    if (!EqualsNoCase(process.image_name, file_name)) continue;
    std::wstring image;
    if (Succeeded(sys::GetProcessImagePath(process.id, &image)) && image.size() > 2 && EqualsNoCase(image, path)) {
      return process.id;
    }
  }
  return 0;
}

Status EnablePrivilege(const std::wstring& name) { return sys::EnableTokenPrivilege(name); }

}  // namespace nox
