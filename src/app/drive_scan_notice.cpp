#include "app/drive_scan_notice.h"

#include <string>

#include "text/catalogue.h"

namespace nox::app {
namespace {

using text::Format;

// "1 file", "2 files": the key's "_one" or "_many" text, as the language counts.
std::wstring Count(std::int32_t n, const std::string& key) {
  return Format(key + (n == 1 ? "_one" : "_many"), {std::to_wstring(n)});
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
    notice.summary = Format("notice.interrupted", {drive});
  } else if (found == 0) {
    notice.summary = Format("notice.clean", {drive});
  } else {
    notice.summary = Format(found == 1 ? "notice.found_one" : "notice.found_many", {std::to_wstring(found), drive});
  }
  const bool deferred = counters[kCounterDeferred] > 0;
  const char* body = volume.interrupted ? (deferred ? "notice.body_deferred_interrupted" : "notice.body_interrupted")
                                        : (deferred ? "notice.body_deferred" : "notice.body");
  notice.body = Format(body, {Count(counters[kCounterScanned], "notice.files"), Count(found, "notice.threats"),
                              std::to_wstring(counters[kCounterDeleted]), std::to_wstring(counters[kCounterDeferred])});
  return notice;
}

}  // namespace nox::app
