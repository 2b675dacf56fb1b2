#include "app/drive_scan_notice.h"

namespace nox::app {
namespace {

std::wstring Count(std::int32_t n, const wchar_t* one, const wchar_t* many) {
  return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

// "E:" or "E: (LABEL)".
std::wstring DriveName(const ReportVolume& volume) {
  std::wstring name = volume.root;
  if (!name.empty() && name.back() == L'\\') name.pop_back();
  if (!volume.label.empty()) name += L" (" + volume.label + L")";
  return name;
}

}  // namespace

DriveScanNotice DescribeDriveScan(const ReportVolume& volume, const ScanCounters& counters) {
  const std::wstring drive = DriveName(volume);
  const std::int32_t found = counters[kCounterFound];
  DriveScanNotice notice;
  if (volume.interrupted) {
    notice.summary = L"Scan of " + drive + L" interrupted";
  } else if (found == 0) {
    notice.summary = drive + L" is clean";
  } else {
    notice.summary = Count(found, L"threat", L"threats") + L" found on " + drive;
  }
  notice.body = Count(counters[kCounterScanned], L"file", L"files") + L" checked, " +
                Count(found, L"threat", L"threats") + L" found, " + std::to_wstring(counters[kCounterDeleted]) +
                L" deleted";
  if (counters[kCounterDeferred] > 0) {
    notice.body += L", " + std::to_wstring(counters[kCounterDeferred]) + L" at the next start";
  }
  notice.body += volume.interrupted ? L"; the drive left or the program stopped before the end." : L".";
  return notice;
}

}  // namespace nox::app
