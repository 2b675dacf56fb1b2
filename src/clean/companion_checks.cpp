// The companions a worm leaves with the folders it hides: a DLL named like a system library, an
// executable carrying the folder's name, and a Desktop.ini that dresses a folder as the
// recycle bin and points at the worm. Found by name and form, so they count as heuristic.
#include "clean/companion_checks.h"

#include <span>
#include <string_view>
#include <vector>

#include "detect/fingerprints.h"
#include "fs/file_verdicts.h"
#include "fs/raw_file_reader.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/volumes.h"

namespace nox {
namespace {

// Where programs legitimately keep DLLs of these names, compared without regard to case: the
// walks pass paths as listed, and a path counts as protected when its lower-cased form holds one.
constexpr std::wstring_view kProtectedFragments[] = {
    L"\\windows\\",
    L"\\program files\\common files\\",
    L"\\belcrestsvc\\",
    L"\\winnt\\system32\\",
    L"\\program files\\microsoft office\\",
    L"\\office2000\\system\\",
    L"\\program files\\microsoft web designer tools\\",
};

// The size window of a Desktop.ini worth reading.
constexpr std::uint64_t kSmallestDesktopIni = 31;
constexpr std::uint64_t kLargestDesktopIni = 1023;
constexpr std::wstring_view kRecycleBinIcon = L"iconfile=recycle.exe";

bool IsProtected(const std::wstring& path) {
  for (std::wstring_view fragment : kProtectedFragments) {
    if (FindNoCase(path, fragment) != std::wstring::npos) return true;
  }
  return false;
}

// Absent (or removed earlier in a dry run), or a link or junction, which the folder checks
// never follow nor remove.
bool AbsentOrLink(const ScanContext& context, const std::wstring& path) {
  const std::uint32_t attributes = sys::GetAttributes(path);
  return attributes == sys::kInvalidAttributes || (attributes & sys::kAttrReparsePoint) != 0 ||
         !context.changes.Exists(path);
}

// The bytes as text, one character per byte, so that the search never reads past them.
bool HoldsRecycleBinIcon(std::span<const std::uint8_t> bytes) {
  const std::wstring text(bytes.begin(), bytes.end());
  return FindNoCase(text, kRecycleBinIcon) != std::wstring::npos;
}

}  // namespace

bool IsFolderCompanionDll(std::wstring_view name) {
  for (const std::wstring_view dll : kFolderCompanionDlls) {
    if (EqualsNoCase(name, dll)) return true;
  }
  return false;
}

Status RemoveCompanionExecutable(ScanContext& context, const std::wstring& path) {
  if (IsProtected(path) || AbsentOrLink(context, path)) return kAbsentOrProtected;
  if (!IsPeImage(path)) return kFail;
  // Removed or kept for want of a backup, the companion counts as found either way.
  static_cast<void>(context.removal.Remove({path, kKindCompanion, Occasion::kFound}));
  return kOk;
}

Status UnhideAfterCompanion(ScanContext& context, const std::wstring& folder, sys::DriveType drive_type) {
  if (drive_type != sys::DriveType::kFixed) return kFail;
  const std::uint32_t attributes = sys::GetAttributes(folder);
  if (attributes == sys::kInvalidAttributes || (attributes & sys::kAttrHidden) == 0) return kOk;
  if (context.changes.WasUnhidden(folder)) return kOk;
  ++context.tally.repaired;
  static_cast<void>(context.changes.Unhide(folder, "hidden by a worm"));
  return kFail;
}

Status CheckDesktopIni(ScanContext& context, const std::wstring& path) {
  if (AbsentOrLink(context, path)) return kAbsentOrProtected;
  std::vector<std::uint8_t> content;
  {
    // Closed again before the file may be deleted.
    RawFileReader reader;
    if (reader.Open(path) == ReadMode::kUnreadable) return kFail;
    if (reader.size() < kSmallestDesktopIni || reader.size() > kLargestDesktopIni) return kFail;
    content.resize(static_cast<std::size_t>(reader.size()));
    if (!reader.ReadAll(content)) return kFail;
  }
  if (!HoldsRecycleBinIcon(content)) return kFail;
  const Fingerprints prints = FingerprintsOfContent(content);
  // Removed or kept for want of a backup, the Desktop.ini counts as found either way.
  static_cast<void>(context.removal.Remove({path, kKindCompanion, Occasion::kFound, &prints}));
  return kOk;
}

}  // namespace nox
