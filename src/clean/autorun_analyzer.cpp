// The autorun.inf analysis of the root sweep: one INI value, checked before anything is removed.
#include "clean/autorun_analyzer.h"

#include <cstdint>

#include "detect/threat_kind.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/profile_strings.h"

namespace nox {
namespace {

// The keys of the "AutoRun" section that name the program to start, in the order read.
constexpr const wchar_t* kAutorunKeys[] = {L"Open", L"ShellExecute", L"shell\\open\\command",
                                           L"shell\\explore\\command"};

// A component that the path rules could turn into a step up: dots, with or without the
// spaces that trailing-character trimming drops.
bool IsClimbingComponent(std::wstring_view component) {
  std::size_t dots = 0;
  for (wchar_t c : component) {
    if (c == L'.') {
      ++dots;
    } else if (c != L' ') {
      return false;
    }
  }
  return dots >= 2;
}

// True when no folder on the way to `target`, nor the target itself, is a link or junction
// that could lead elsewhere.
bool ReachedWithoutLinks(const std::wstring& target) {
  for (std::size_t at = target.find_first_of(L"\\/", 3);; at = target.find_first_of(L"\\/", at + 1)) {
    const std::uint32_t attributes = sys::GetAttributes(target.substr(0, at));
    if (attributes != sys::kInvalidAttributes && (attributes & sys::kAttrReparsePoint) != 0) return false;
    if (at == std::wstring::npos) return true;
  }
}

}  // namespace

bool StaysOnDrive(std::wstring_view value) {
  if (value.empty() || IsPathSeparator(value.front())) return false;
  if (value.find(L':') != std::wstring_view::npos) return false;
  while (!value.empty()) {
    std::size_t end = 0;
    while (end < value.size() && !IsPathSeparator(value[end])) ++end;
    if (IsClimbingComponent(value.substr(0, end))) return false;
    value.remove_prefix(end < value.size() ? end + 1 : end);
  }
  return true;
}

Status AnalyseAutorun(ScanContext& context, const std::wstring& path) {
  if (path.size() >= 2 && DriveLetterOf(path) != 0 && !path.starts_with(L"\\\\")) {
    const std::wstring drive = path.substr(0, 2) + L'\\';
    std::wstring value;
    for (const wchar_t* key : kAutorunKeys) {
      if (sys::ReadProfileString(path, L"AutoRun", key, &value) == kOk) break;
    }
    const std::wstring target = drive + value;
    if (!value.empty() && StaysOnDrive(value) && target.size() < kMaxPath && sys::PathExists(target) &&
        ReachedWithoutLinks(target)) {
      // Whether the target went or stays, the autorun.inf goes next.
      static_cast<void>(context.removal.Remove({target, kKindAutorun, Occasion::kNamed}));
    }
  }
  // Its outcome shows in the counters, the log and the report.
  static_cast<void>(context.removal.Remove({path, kKindAutorun, Occasion::kNamed}));
  return kFail;
}

}  // namespace nox
