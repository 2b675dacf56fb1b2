#include "app/switches.h"

namespace nox::app {
namespace {

constexpr wchar_t kReportSwitch[] = L"/report";

// Calls `visit` for every argument that is a switch candidate: not the program's name, not
// "/report", not the file name that follows it.
template <typename Visit>
void ForEachSwitch(const std::vector<std::wstring>& arguments, Visit visit) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == kReportSwitch) {
      ++i;
      continue;
    }
    if (visit(arguments[i])) return;
  }
}

}  // namespace

bool HasSilentSwitch(const std::vector<std::wstring>& arguments) {
  bool silent = false;
  ForEachSwitch(arguments, [&](const std::wstring& a) { return silent = (a == L"/s"); });
  return silent;
}

bool HasWatchSwitch(const std::vector<std::wstring>& arguments) {
  bool watch = false;
  ForEachSwitch(arguments, [&](const std::wstring& a) { return watch = (a == L"/watch"); });
  return watch;
}

bool HasDryRunSwitch(const std::vector<std::wstring>& arguments) {
  bool dry_run = false;
  ForEachSwitch(arguments, [&](const std::wstring& a) { return dry_run = (a == L"/dryrun"); });
  return dry_run;
}

bool ParseScanSwitches(const std::vector<std::wstring>& arguments, AutoRequest* request) {
  AutoRequest found = AutoRequest::kNone;
  ForEachSwitch(arguments, [&](const std::wstring& a) {
    if (a == L"/f") found = AutoRequest::kQuickScan;
    else if (a == L"/usb") found = AutoRequest::kOpenUsb;
    else if (a == L"/a") found = AutoRequest::kFullScan;
    return found != AutoRequest::kNone;
  });
  if (found == AutoRequest::kNone) return false;
  *request = found;
  return true;
}

ReportSwitch FindReportPath(const std::vector<std::wstring>& arguments, std::wstring* path) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != kReportSwitch) continue;
    if (i + 1 == arguments.size()) return ReportSwitch::kMissingPath;
    *path = arguments[i + 1];
    return ReportSwitch::kGiven;
  }
  return ReportSwitch::kAbsent;
}

ThreadsSwitch FindThreadsSwitch(const std::vector<std::wstring>& arguments, int most, int* threads) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != L"/threads") continue;
    if (i + 1 == arguments.size()) return ThreadsSwitch::kInvalid;
    const std::wstring& text = arguments[i + 1];
    // A single digit: every count allowed has one; a sign, a space or a leading zero is refused.
    if (text.size() != 1 || text[0] < L'1' || text[0] > L'9') return ThreadsSwitch::kInvalid;
    const int count = text[0] - L'0';
    if (count > most) return ThreadsSwitch::kInvalid;
    *threads = count;
    return ThreadsSwitch::kGiven;
  }
  return ThreadsSwitch::kAbsent;
}

int ScanModeOf(AutoRequest request) {
  switch (request) {
    case AutoRequest::kQuickScan: return 0;
    case AutoRequest::kOpenUsb: return 4;
    case AutoRequest::kFullScan: return 1;
    case AutoRequest::kNone: break;
  }
  return -1;
}

}  // namespace nox::app
