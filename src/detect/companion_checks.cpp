// The companions a worm leaves with the folders it hides: a DLL named like a system library, an
// executable carrying the folder's name, and a Desktop.ini that dresses a folder as the
// recycle bin and points at the worm. Found by name and form, so they count as heuristic.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clean/pe_image.h"
#include "detect/file_scanner.h"
#include "detect/fingerprints.h"
#include "fs/raw_file_reader.h"
#include "scan/scan_engine.h"
#include "sys/files.h"
#include "sys/path_rules.h"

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

// Absent, or a link or junction, which the folder checks never follow nor remove.
bool AbsentOrLink(const std::wstring& path) {
  const std::uint32_t attributes = sys::GetAttributes(path);
  return attributes == sys::kInvalidAttributes || (attributes & sys::kAttrReparsePoint) != 0;
}

// The bytes as text, one character per byte, so that the search never reads past them.
bool HoldsRecycleBinIcon(std::span<const std::uint8_t> bytes) {
  const std::wstring text(bytes.begin(), bytes.end());
  return FindNoCase(text, kRecycleBinIcon) != std::wstring::npos;
}

}  // namespace

Status FileScanner::RemoveCompanionExecutable(const std::wstring& path) {
  if (IsProtected(path) || AbsentOrLink(path)) return kAbsentOrProtected;
  if (!IsPeImage(path)) return kFail;
  std::uint32_t crc = 0;
  Crc32OfFile(path.c_str(), &crc);
  const wchar_t* md5 = nullptr;
  Md5TextOfFile(path.c_str(), &md5, kFingerprintLimit, 0);
  owner_->IncHeuristic();
  owner_->IncFound();
  Remove(path, kKindCompanion, md5 != nullptr ? md5 : L"", crc, true);
  return kOk;
}

Status FileScanner::UnhideAfterCompanion(const std::wstring& folder, std::int32_t drive_type) {
  if (drive_type != 3) return kFail;
  const std::uint32_t attributes = sys::GetAttributes(folder);
  if (attributes == sys::kInvalidAttributes || (attributes & sys::kAttrHidden) == 0) return kOk;
  owner_->IncRepaired();
  sys::SetAttributes(folder, sys::kAttrNormal);
  return kFail;
}

Status FileScanner::CheckDesktopIni(const std::wstring& path) {
  if (AbsentOrLink(path)) return kAbsentOrProtected;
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
  std::uint32_t crc = 0;
  const wchar_t* md5 = nullptr;
  Md5TextAndCrc32OfBuffer(content.data(), static_cast<std::uint32_t>(content.size()), &md5, &crc, kFingerprintLimit, 0);
  const std::wstring md5_text = md5 != nullptr ? md5 : L"";
  owner_->IncHeuristic();
  owner_->IncFound();
  Remove(path, kKindCompanion, md5_text, crc, true);
  return kOk;
}

}  // namespace nox
