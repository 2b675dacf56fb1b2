#include "app/program.h"

#include <cstdio>
#include <memory>

#include "app/drive_status_command.h"
#include "app/headless_host.h"
#include "app/main_dialog.h"
#include "app/process_state.h"
#include "app/restore_command.h"
#include "app/stop_closes_window.h"
#include "app/subcommand.h"
#include "app/subcommand_line.h"
#include "app/switches.h"
#include "app/terminal_text.h"
#include "app/volume_notice_relay.h"
#include "app/watch_station.h"
#include "clean/read_ahead_pool.h"
#include "driver/bootclean/boot_time_deletion.h"
#include "log/logger.h"
#include "removal/backup.h"
#include "repair/rescue_tool.h"
#include "sys/boot_time_cleaner.h"
#include "sys/codepage.h"
#include "sys/device_notices.h"
#include "sys/single_instance.h"
#include "sys/system_paths.h"
#include "sys/volumes.h"
#include "text/catalogue.h"
#include "update/self_update.h"

namespace nox::app {

int RunProgram(const std::vector<std::wstring>& arguments, bool has_display, WindowOpener open_window) {
  sys::UseUserCodePage();
  // The subcommands ("scan", "--help", ...) leave the Windows switches as they are.
  const SubcommandLine line = ParseSubcommandLine(arguments, kMaxReadAheadThreads);
  if (line.command != Subcommand::kNone) {
    return RunSubcommand(line, arguments[0], [&](const std::vector<std::wstring>& switches) {
      return RunProgram(switches, has_display, open_window);
    });
  }
  // A preview of a scan only: a command that changes files must not run in its place.
  if (HasDryRunSwitch(arguments) && (HasRestoreSwitch(arguments) || HasUnimmuniseSwitch(arguments))) {
    std::fprintf(stderr, "noxwatch: /dryrun previews a scan only; /restore and /unimmunise have no dry run\n");
    return kExitRestoreUsage;
  }
  // Commands on the backups and drives: no window, no scan.
  if (HasRestoreSwitch(arguments)) return RunRestoreCommand(arguments);
  if (HasStatusSwitch(arguments)) return RunStatusCommand(arguments);
  if (HasUnimmuniseSwitch(arguments)) return RunUnimmuniseCommand(arguments);

  g_state.dry_run = HasDryRunSwitch(arguments);
  // Opened below unless this is a dry run, which writes no log line; whatever removes files
  // writes to it.
  const auto removal_log = std::make_shared<ZLogger>();
  // The watching program runs without a window, and takes the requests to stop before any
  // thread of its own starts.
  const bool watch = HasWatchSwitch(arguments);
  std::unique_ptr<WatchStation> station;
  if (watch) {
    station = std::make_unique<WatchStation>(removal_log);
    if (!station->ListenForStop()) {
      std::fprintf(stderr, "noxwatch: /watch is not available on this system\n");
      return kExitWatchUnavailable;
    }
  }
  // The dry run's outcome is its list of actions, on the terminal and in the report: the window
  // has no place for it.
  g_state.silent_mode = watch || g_state.dry_run || HasSilentSwitch(arguments);
  // The new build ends the old one before the single-instance check, which the old one would
  // otherwise win.
  std::wstring program_path;
  if (!g_state.silent_mode && Succeeded(sys::GetProgramPath(&program_path)) &&
      update::FinishUpdate(arguments, program_path) == kOk) {
    g_state.update_state = update::kUpdateNewest;
  }
  AutoRequest request = AutoRequest::kNone;
  ParseScanSwitches(arguments, &request);
  g_state.auto_request = request;
  if (g_state.dry_run && request == AutoRequest::kNone) {
    std::fprintf(stderr, "noxwatch: /dryrun previews a scan; name it with /f, /a or /usb\n");
    return kExitSilentWithoutRequest;
  }
  if (g_state.silent_mode && request == AutoRequest::kNone && !watch) {
    // Without a window and without a request the program would wait, unseen, for ever, and hold
    // the single instance so that no later start could show a window either.
    std::fprintf(stderr, "noxwatch: /s runs a request without the window; name it with /f, /a or /usb\n");
    return kExitSilentWithoutRequest;
  }
  std::unique_ptr<StopClosesWindow> stop;
  std::unique_ptr<WindowHost> window;
  if (!g_state.silent_mode && has_display && open_window != nullptr) {
    stop = std::make_unique<StopClosesWindow>();
    if (!stop->Listen()) stop.reset();
    window = open_window();
    // The display named is not there (a stale DISPLAY, a refused connection).
    has_display = window != nullptr;
    // A run without its window ends on those signals as any program does.
    if (!has_display) stop.reset();
  }
  if (!g_state.silent_mode && !has_display) {
    // Nobody could see or close the window, and the program would never end.
    if (request == AutoRequest::kNone) {
      // A running instance is still asked to show its window, as by any later start.
      sys::SingleInstance running;
      if (!running.Claim(false)) return 0;
      std::fprintf(stderr, "%ls\n", text::Text("window.needs_display").c_str());
      return kExitNoDisplay;
    }
    std::fprintf(stderr, "%ls\n", text::Text("window.needs_display_scan").c_str());
    g_state.silent_mode = true;
  }

  std::wstring report_path;
  switch (FindReportPath(arguments, &report_path)) {
    case ReportSwitch::kMissingPath:
      std::fprintf(stderr, "noxwatch: /report needs a file name; no report will be written\n");
      break;
    case ReportSwitch::kGiven:
      if (Failed(sys::ResolveCommandLinePath(report_path, &report_path))) {
        std::fprintf(stderr, "noxwatch: cannot use the report path %ls; no report will be written\n",
                     TerminalText(report_path).c_str());
        report_path.clear();
      }
      break;
    case ReportSwitch::kAbsent: break;
  }
  // 0, as without the switch or with one that is refused, follows the CPU.
  int threads = 0;
  if (FindThreadsSwitch(arguments, kMaxReadAheadThreads, &threads) == ThreadsSwitch::kInvalid) {
    std::fprintf(stderr, "noxwatch: /threads needs a number from 1 to %d; files are read with %d\n", kMaxReadAheadThreads,
                 ReadAheadThreadsFor(0));
  }
  std::wstring log_folder;
  static_cast<void>(FindLogFolder(&log_folder));
  // A dry run writes no log line, and opening the log may cut a long one short.
  if (!g_state.dry_run) removal_log->OpenInFolder(log_folder);

  const std::string drive_error = sys::DriveConfigurationError();
  if (!drive_error.empty()) {
    std::fprintf(stderr, "noxwatch: %s\n", drive_error.c_str());
    return kExitBadDriveConfiguration;
  }

  sys::SingleInstance instance;
  if (!instance.Claim(g_state.silent_mode)) return 0;
  // Files left for the next start, where nothing ran at boot to delete them.
  if (!g_state.dry_run && sys::ProcessBootListAtProgramStart()) driver::RunBootTimeDeletion();
  // Backups an earlier run was ended in the middle of: no other instance is making one now.
  if (!g_state.dry_run) RecoverBackups();
  if (station) {
    station->SetReadAheadThreads(threads);
    return station->Run();
  }

  HeadlessHost headless;
  WindowHost& host = window != nullptr && !g_state.silent_mode ? *window : headless;
  CMainDlg dialog(host, instance, removal_log, report_path);
  dialog.controller().SetReadAheadThreads(threads);
  // Volumes that come and go reach the window as the system's device notices do.
  sys::VolumeMonitor volumes;
  static_cast<void>(RelayVolumeNotices(host, volumes));
  if (stop) stop->Attach(&host);
  const int result = host.RunMessageLoop(dialog);
  if (stop) stop->Detach();
  volumes.Stop();
  return result;
}

}  // namespace nox::app
