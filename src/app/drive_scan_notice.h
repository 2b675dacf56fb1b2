// The desktop notice that ends each drive scan of the watching program: which drive, whether
// the scan ran to its end, and what it found and deleted.
#pragma once

#include <string>

#include "app/scan_report.h"
#include "scan/scan_counters.h"

namespace nox::app {

struct DriveScanNotice {
  std::wstring summary;
  std::wstring body;
};

DriveScanNotice DescribeDriveScan(const ReportVolume& volume, const ScanCounters& counters);

}  // namespace nox::app
