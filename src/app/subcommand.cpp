/*
 * Carries out a parsed subcommand line: errors and help are settled first, then one switch picks
 * the command. Scan and the version text are handled directly, whereas restore, status, unimmunise
 * and watch get an argument vector in the form of the Windows switches, with the program's name
 * first. Their results pass through SubcommandExit, so they end with 0, 2 or 3 and never with
 * kExitThreatsDealtWith.
 */
#include "app/subcommand.h"

#include <cstdio>

#include "app/drive_status_command.h"
#include "app/restore_command.h"
#include "app/scan_command.h"
#include "app/subcommand_help.h"
#include "app/terminal_text.h"
#include "sys/folder_drives.h"
#include "sys/single_instance.h"

namespace nox::app {
namespace {

// The exit codes of "/restore", "/status", "/unimmunise" and "/watch" as a subcommand's.
int SubcommandExit(int switches_exit) {
  switch (switches_exit) {
    case 0: return kExitNothingFound;
    case kExitRestoreRefused: return kExitThreatsLeft;
    default: return kExitCommandError;
  }
}

// Called after the command's own arguments, so "/report" and its file come last in the vector.
void AddReport(const SubcommandLine& line, std::vector<std::wstring>* switches) {
  if (line.json.empty()) return;
  switches->push_back(L"/report");
  switches->push_back(line.json);
}

// The folders named as the only drives; false, with a message, when one cannot be.
bool UseFolders(const std::vector<std::wstring>& folders, std::vector<std::wstring>* roots) {
  std::wstring bad;
  if (Succeeded(sys::UseFoldersAsDrives(folders, roots, &bad))) return true;
  std::fprintf(stderr, "noxwatch: %ls is no folder of a drive\n", TerminalText(bad).c_str());
  return false;
}

}  // namespace

int RunSubcommand(const SubcommandLine& line, const std::wstring& program, const SwitchesRunner& run_switches) {
  // Tested before help, so a faulty line that also asks for help prints the error and gives 2.
  if (!line.error.empty()) {
    std::fprintf(stderr, "noxwatch: %ls\nTry 'noxwatch --help'.\n", TerminalText(line.error).c_str());
    return kExitCommandError;
  }
  if (line.help || line.command == Subcommand::kHelp) {
    std::printf("%ls", UsageText(line.command).c_str());
    return 0;
  }
  std::vector<std::wstring> switches{program};
  switch (line.command) {
    case Subcommand::kVersion: std::fputs(VersionText().c_str(), stdout); return 0;
    case Subcommand::kScan: return RunScanCommand(line);
    case Subcommand::kRestore:
      switches.push_back(L"/restore");
      if (line.all) switches.push_back(L"all");
      switches.insert(switches.end(), line.operands.begin(), line.operands.end());
      if (!line.to.empty()) {
        switches.push_back(L"/to");
        switches.push_back(line.to);
      }
      AddReport(line, &switches);
      return SubcommandExit(RunRestoreCommand(switches));
    case Subcommand::kStatus: {
      std::vector<std::wstring> roots;
      // The roots are not passed on: the folders take effect by having become the drives. Without
      // operands the drives stay as they are.
      if (!line.operands.empty() && !UseFolders(line.operands, &roots)) return kExitCommandError;
      switches.push_back(L"/status");
      AddReport(line, &switches);
      return SubcommandExit(RunStatusCommand(switches));
    }
    case Subcommand::kUnimmunise: {
      std::vector<std::wstring> roots;
      if (!UseFolders(line.operands, &roots)) return kExitCommandError;
      switches.push_back(L"/unimmunise");
      // Only the letter and colon are passed on, so a root "E:\" becomes "E:".
      for (const std::wstring& root : roots) switches.push_back(root.substr(0, 2));
      AddReport(line, &switches);
      return SubcommandExit(RunUnimmuniseCommand(switches));
    }
    case Subcommand::kWatch: {
      // The switch's watch ends at once, with success, beside a running instance.
      {
        // The inner block ends the probe's life before run_switches is called, so that the watch
        // does not meet this claim as another instance.
        sys::SingleInstance probe;
        if (!probe.Claim(true)) {
          std::fprintf(stderr, "noxwatch: another instance is running\n");
          return kExitCommandError;
        }
      }
      switches.push_back(L"/watch");
      return SubcommandExit(run_switches(switches));
    }
    default: break;
  }
  return kExitCommandError;
}

}  // namespace nox::app
