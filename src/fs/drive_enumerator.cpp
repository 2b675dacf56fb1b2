// The drive refresh rules: which drives are listed and with which recorded type.
#include "fs/drive_enumerator.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "sys/path_rules.h"
#include "sys/volumes.h"

namespace nox {
namespace {

// Removable drives at the floppy letters A: and B:, and at S: and Q:, are never scanned; a
// fixed drive at these letters is.
bool IsSkippedRemovableRoot(std::wstring_view root) {
  constexpr std::array<std::wstring_view, 4> kSkipped = {L"A:\\", L"B:\\", L"S:\\", L"Q:\\"};
  return std::any_of(kSkipped.begin(), kSkipped.end(), [&](std::wstring_view s) { return EqualsNoCase(root, s); });
}

bool IsFixedOrRemovable(sys::DriveType type) {
  return type == sys::DriveType::kFixed || type == sys::DriveType::kRemovable;
}

}  // namespace

DriveList DriveEnumerator::Refresh() {
  std::vector<std::wstring> arrived;
  {
    std::lock_guard lock(arrived_mutex_);
    arrived = arrived_;
  }
  DriveList current;
  for (const std::wstring& root : sys::LogicalDriveRoots()) {
    const sys::DriveType type = sys::DriveTypeOf(root);
    if (type == sys::DriveType::kRemovable && IsSkippedRemovableRoot(root)) continue;
    if (type != sys::DriveType::kRemovable && type != sys::DriveType::kFixed && type != sys::DriveType::kRamdisk) {
      continue;
    }
    const bool has_arrived =
        std::any_of(arrived.begin(), arrived.end(), [&](const std::wstring& a) { return EqualsNoCase(a, root); });
    current.push_back({root, has_arrived ? sys::DriveType::kRemovable : type});
  }
  return current;
}

Status DriveEnumerator::ListAll(DriveList& out) {
  const DriveList current = Refresh();
  out.insert(out.end(), current.begin(), current.end());
  return kOk;
}

Status DriveEnumerator::ListByType(sys::DriveType type, DriveList& out) {
  const DriveList current = Refresh();
  if (current.empty()) return kNoDriveOfType;
  std::copy_if(current.begin(), current.end(), std::back_inserter(out),
               [type](const DriveEntry& e) { return e.type == type; });
  return out.empty() ? kNoDriveOfType : kOk;
}

Status DriveEnumerator::AddArrivedDrive(const wchar_t* root) {
  if (root == nullptr) return kFail;
  if (!IsFixedOrRemovable(sys::DriveTypeOf(root))) return kOk;
  std::lock_guard lock(arrived_mutex_);
  arrived_.emplace_back(root);
  return kOk;
}

Status DriveEnumerator::PruneArrivedDrives() {
  std::lock_guard lock(arrived_mutex_);
  std::erase_if(arrived_, [](const std::wstring& root) { return !IsFixedOrRemovable(sys::DriveTypeOf(root)); });
  return kOk;
}

}  // namespace nox
