// The command line: the scan switches "/s", "/f", "/usb", "/a", "/watch" (exact, case-sensitive
// whole-argument matches) and "/report <file>", which names a JSON report for scripts and is
// never taken for a scan switch, nor is its file name. `arguments` is always the whole
// argument vector, the program's name first.
#pragma once

#include <string>
#include <vector>

namespace nox::app {

enum class AutoRequest { kNone, kQuickScan, kOpenUsb, kFullScan };

// True when any argument after the program's name is exactly "/s".
bool HasSilentSwitch(const std::vector<std::wstring>& arguments);
// True when any argument after the program's name is exactly "/watch": scan each removable
// drive that arrives, without a window, until stopped.
bool HasWatchSwitch(const std::vector<std::wstring>& arguments);

// True when any argument after the program's name is exactly "/dryrun": the request named with
// it runs without the window and changes nothing, and its report lists what it would have done.
bool HasDryRunSwitch(const std::vector<std::wstring>& arguments);

// The first of "/f", "/usb", "/a" sets *request; true when one did.
bool ParseScanSwitches(const std::vector<std::wstring>& arguments, AutoRequest* request);

enum class ReportSwitch { kAbsent, kGiven, kMissingPath };
// The file named after "/report".
ReportSwitch FindReportPath(const std::vector<std::wstring>& arguments, std::wstring* path);

enum class ThreadsSwitch { kAbsent, kGiven, kInvalid };
// The number after "/threads", the threads a scan reads files with: a whole number
// from 1 to `most` sets *threads; anything else, or nothing after it, is kInvalid.
ThreadsSwitch FindThreadsSwitch(const std::vector<std::wstring>& arguments, int most, int* threads);

// The ScanMode an automatic request starts: 0 quick scan, 4 open USB drives, 1 full scan.
int ScanModeOf(AutoRequest request);

}  // namespace nox::app
