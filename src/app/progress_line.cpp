#include "app/progress_line.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "app/terminal_text.h"
#include "scan/scan_engine.h"
#include "sys/codepage.h"
#include "sys/folder_drives.h"
#include "sys/clock.h"
#include "sys/terminal.h"
#include "sys/volumes.h"

namespace nox::app {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

ProgressLine::ProgressLine(const ScanTally& tally, bool on_terminal) : tally_(tally), on_terminal_(on_terminal) {}

ProgressLine::~ProgressLine() { End(); }

DriveList ProgressLine::DrivesWalkedBy(std::int32_t mode) {
  DriveEnumerator enumerator;
  DriveList drives;
  // A list that cannot be read adds no drives to the count.
  static_cast<void>(enumerator.ListByType(sys::DriveType::kRemovable, drives));
  if (mode == kModeFullScan || mode == kModeFullScanWriteProtect) {
    static_cast<void>(enumerator.ListByType(sys::DriveType::kFixed, drives));
    static_cast<void>(enumerator.ListByType(sys::DriveType::kRamdisk, drives));
  }
  return drives;
}

void ProgressLine::Begin(std::int32_t mode, DriveList drives) {
  if (!on_terminal_) return;
  End();
  mode_ = mode;
  started_ = sys::TickCount();
  count_.Start(std::move(drives));
  {
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  thread_ = std::thread([this] { Run(); });
}

void ProgressLine::End() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
  }
  changed_.notify_all();
  thread_.join();
  count_.Abandon();
  Draw(Sample(true));
  std::fputs("\n", stderr);
  std::fflush(stderr);
}

void ProgressLine::Run() {
  std::unique_lock lock(mutex_);
  while (!changed_.wait_for(lock, kRedrawInterval, [this] { return !running_; })) Draw(Sample(false));
}

ProgressSample ProgressLine::Sample(bool finished) const {
  ProgressSample s;
  s.mode = mode_;
  s.drive = tally_.walked_drive;
  if (s.drive != 0) {
    // On Linux the folder the letter stands for; where the letter is the name, nothing more.
    const std::wstring root{s.drive, L':', L'\\'};
    const std::wstring shown = sys::ShownPath(root);
    if (shown != root) s.drive_name = sys::WideToUtf8(TerminalText(shown));
  }
  s.files = tally_.scanned;
  s.bytes = tally_.checked_bytes;
  s.found = tally_.found;
  s.deleted = tally_.deleted;
  s.elapsed_ms = sys::TickCount() - started_;
  s.files_to_check = count_.Total();
  s.finished = finished;
  return s;
}

void ProgressLine::Draw(const ProgressSample& sample) const {
  const std::string line = FormatProgress(sample, static_cast<std::size_t>(sys::TerminalColumns()));
  // Back to the line's start, the new text, and the rest of the old one cleared.
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  std::fflush(stderr);
}

}  // namespace nox::app
