// The command line in the style of Linux tools: a subcommand first ("scan", "restore",
// "status", "unimmunise", "watch", "help"), or "--help", "-h", "/?" or "--version" alone;
// long options, each either "--name value" or "--name=value", and "--" ending the options.
// Any other first argument leaves the line to the Windows switches, which stay as they are.
#pragma once

#include <string>
#include <vector>

namespace nox::app {

enum class Subcommand { kNone, kHelp, kVersion, kScan, kRestore, kStatus, kUnimmunise, kWatch };

struct SubcommandLine {
  Subcommand command = Subcommand::kNone;  // kNone: the Windows switches
  // "--help" after a subcommand (or "help scan"): that subcommand's usage, nothing run.
  bool help = false;
  // Non-empty: the line cannot be used, and this says why.
  std::wstring error;
  bool full = false;
  bool dry_run = false;
  bool quiet = false;
  bool no_immunise = false;
  bool all = false;
  int threads = 0;          // 0: not given
  std::wstring json;        // "--json FILE"; empty: no report
  std::wstring to;          // "--to DIR"; empty: back where each file was
  std::vector<std::wstring> operands;  // the PATHs, or the backups' ids
};

// `arguments` is the whole argument vector, the program's name first; `most_threads` the
// largest number "--threads" takes.
SubcommandLine ParseSubcommandLine(const std::vector<std::wstring>& arguments, int most_threads);

}  // namespace nox::app
