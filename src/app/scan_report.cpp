#include "app/scan_report.h"

#include <cstdio>

#include "sys/codepage.h"
#include "sys/files.h"

namespace nox::app {
namespace {

void AppendJsonString(std::string& out, const std::wstring& text) {
  out += '"';
  for (unsigned char c : sys::WideToUtf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace

std::string FormatScanReport(const ScanReport& report) {
  static constexpr const char* kCounterNames[] = {"scanned", "found", "immunised", "repaired", "heuristic", "deleted", "deferred"};
  static constexpr int kCounterIndex[] = {0, 1, 3, 4, 5, 6, 7};
  std::string out = "{\"mode\": " + std::to_string(report.mode) + ", \"counters\": {";
  for (std::size_t i = 0; i < std::size(kCounterNames); ++i) {
    if (i) out += ", ";
    out += std::string("\"") + kCounterNames[i] + "\": " + std::to_string(report.counters[kCounterIndex[i]]);
  }
  out += "}, \"drives\": [";
  for (std::size_t i = 0; i < report.drives.size(); ++i) {
    if (i) out += ", ";
    out += "{\"root\": ";
    AppendJsonString(out, report.drives[i].root);
    out += ", \"type\": " + std::to_string(report.drives[i].type) + "}";
  }
  out += "], \"removals\": [";
  for (std::size_t i = 0; i < report.removals.size(); ++i) {
    const ReportRemoval& r = report.removals[i];
    if (i) out += ", ";
    out += "{\"path\": ";
    AppendJsonString(out, r.path);
    out += ", \"kind\": " + std::to_string(r.kind) + ", \"status\": ";
    out += r.deferred ? "\"deferred\"" : "\"deleted\"";
    out += ", \"md5\": ";
    AppendJsonString(out, r.md5);
    out += ", \"crc32\": " + std::to_string(r.crc32) + "}";
  }
  out += "]}\n";
  return out;
}

Status WriteScanReport(const ScanReport& report, const std::wstring& path) {
  const std::string text = FormatScanReport(report);
  const std::wstring temporary = path + L".tmp";
  {
    sys::File file = sys::File::Open(temporary, sys::FileAccess::kWrite, sys::kShareNone, sys::FileDisposition::kCreateAlways);
    if (!file.IsOpen()) return kFail;
    if (Failed(file.Write(text.data(), text.size())) || Failed(file.Flush())) {
      file.Close();
      sys::RemoveFile(temporary);
      return kFail;
    }
  }
  if (Failed(sys::MoveFileTo(temporary, path, true))) {
    sys::RemoveFile(temporary);
    return kFail;
  }
  return kOk;
}

}  // namespace nox::app
