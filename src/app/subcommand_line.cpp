/*
 * Turns the argument vector into a SubcommandLine, or into the reason why it cannot be used. The
 * first argument picks the subcommand from one table; the rest are sorted into operands and
 * options, and each option is looked up in a second table and checked against what the subcommand
 * takes. Parsing stops at the first bad option, and the operands are checked only once the whole
 * line has been read. Look at error first: fields read before the stop stay set.
 */
#include "app/subcommand_line.h"

#include <array>
#include <string_view>

namespace nox::app {
namespace {

struct SubcommandName {
  std::wstring_view name;
  Subcommand command;
};
constexpr std::array<SubcommandName, 6> kSubcommands = {{
    {L"scan", Subcommand::kScan},
    {L"restore", Subcommand::kRestore},
    {L"status", Subcommand::kStatus},
    {L"unimmunise", Subcommand::kUnimmunise},
    {L"watch", Subcommand::kWatch},
    {L"help", Subcommand::kHelp},
}};

enum class Option { kHelp, kFull, kDryRun, kQuiet, kNoImmunise, kAll, kThreads, kJson, kTo };

struct OptionName {
  std::wstring_view name;
  Option option;
  bool takes_value;
};
// takes_value decides whether the argument after an option belongs to it. A new option needs a row
// here, a place in Takes and a case in the switch that stores it.
constexpr std::array<OptionName, 10> kOptions = {{
    {L"--help", Option::kHelp, false},
    {L"-h", Option::kHelp, false},
    {L"--full", Option::kFull, false},
    {L"--dry-run", Option::kDryRun, false},
    {L"--quiet", Option::kQuiet, false},
    {L"--no-immunise", Option::kNoImmunise, false},
    {L"--all", Option::kAll, false},
    {L"--threads", Option::kThreads, true},
    {L"--json", Option::kJson, true},
    {L"--to", Option::kTo, true},
}};

// Which options each subcommand takes besides "--help".
bool Takes(Subcommand command, Option option) {
  if (option == Option::kHelp) return true;
  switch (command) {
    case Subcommand::kScan:
      return option == Option::kFull || option == Option::kDryRun || option == Option::kQuiet ||
             option == Option::kNoImmunise || option == Option::kThreads || option == Option::kJson;
    case Subcommand::kRestore: return option == Option::kAll || option == Option::kTo || option == Option::kJson;
    case Subcommand::kStatus:
    case Subcommand::kUnimmunise: return option == Option::kJson;
    default: return false;
  }
}

// A whole number from 1 to `most`, in decimal digits only; 0 for anything else.
int ThreadCount(std::wstring_view text, int most) {
  // Two digits at most keep the sum far from overflow and cap the result at 99 whatever `most` is;
  // "0" and "08" fail on the leading zero.
  if (text.empty() || text.size() > 2 || text[0] == L'0') return 0;
  int count = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return 0;
    // "12" gives 1, then 1 * 10 + 2 = 12; with `most` 8 that is too many and becomes 0.
    count = count * 10 + (c - L'0');
  }
  return count <= most ? count : 0;
}

std::wstring Quoted(std::wstring_view text) { return L"\"" + std::wstring(text) + L"\""; }

// Sets line->error when the operands do not fit the subcommand.
void CheckOperands(SubcommandLine* line) {
  switch (line->command) {
    case Subcommand::kScan:
      if (line->operands.empty()) line->error = L"scan needs the folder of a stick (or any folder) to scan";
      break;
    case Subcommand::kUnimmunise:
      if (line->operands.empty()) line->error = L"unimmunise needs the folder of a stick";
      break;
    case Subcommand::kRestore:
      // A restore with neither is let through, with all false and operands empty.
      if (line->all && !line->operands.empty()) line->error = L"restore takes either backup ids or --all";
      break;
    case Subcommand::kWatch:
      if (!line->operands.empty()) line->error = L"watch takes no arguments";
      break;
    default: break;
  }
}

}  // namespace

SubcommandLine ParseSubcommandLine(const std::vector<std::wstring>& arguments, int most_threads) {
  SubcommandLine line;
  if (arguments.size() < 2) return line;
  const std::wstring& first = arguments[1];
  if (first == L"--help" || first == L"-h" || first == L"/?") {
    line.command = Subcommand::kHelp;
    if (arguments.size() > 2) line.error = L"--help takes no arguments";
    return line;
  }
  if (first == L"--version") {
    line.command = Subcommand::kVersion;
    if (arguments.size() > 2) line.error = L"--version takes no arguments";
    return line;
  }
  for (const SubcommandName& s : kSubcommands) {
    if (first == s.name) line.command = s.command;
  }
  if (line.command == Subcommand::kNone) {
    // No Windows switch starts with a dash: such a first argument is a mistyped option.
    if (first.starts_with(L"-")) {
      line.command = Subcommand::kHelp;
      line.error = L"unknown option " + Quoted(first);
    }
    // Without an error, kNone hands lines such as "/s" to the Windows switches.
    return line;
  }
  if (line.command == Subcommand::kHelp) {
    // "help scan" is "scan --help"; "help" alone the program's usage.
    if (arguments.size() > 3) {
      line.error = L"help takes one subcommand";
      return line;
    }
    if (arguments.size() == 3) {
      // Back to kNone, so that a word the table lacks can be told from a match: "help scna" would
      // otherwise still hold kHelp.
      line.command = Subcommand::kNone;
      for (const SubcommandName& s : kSubcommands) {
        if (arguments[2] == s.name) line.command = s.command;
      }
      if (line.command == Subcommand::kNone) {
        line.command = Subcommand::kHelp;
        line.error = L"no subcommand " + Quoted(arguments[2]);
        return line;
      }
      line.help = true;
    }
    return line;
  }

  bool options_ended = false;
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::wstring& a = arguments[i];
    // A lone "-" is an operand, and after "--" so is every argument, even "--full".
    if (options_ended || a == L"-" || !a.starts_with(L"-")) {
      line.operands.push_back(a);
      continue;
    }
    if (a == L"--") {
      options_ended = true;
      continue;
    }
    // Only long options split at "=": "--json=a.json" gives the name "--json", while "-h=x" is
    // looked up whole and refused. Without a "=", npos makes substr take the whole argument.
    const std::size_t equals = a.starts_with(L"--") ? a.find(L'=') : std::wstring::npos;
    const std::wstring_view name = std::wstring_view(a).substr(0, equals);
    const OptionName* found = nullptr;
    for (const OptionName& o : kOptions) {
      if (o.name == name) found = &o;
    }
    if (found == nullptr || !Takes(line.command, found->option)) {
      line.error = L"unknown option " + Quoted(name) + L" for " + std::wstring(first);
      return line;
    }
    std::wstring value;
    if (found->takes_value) {
      if (equals != std::wstring::npos) {
        value = a.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like, so "--json --full" names a file
        // "--full"; moving i on keeps it from being read again as an option.
        value = arguments[++i];
      }
      // Catches "--json=", "--json" at the end of the line and an empty argument after it.
      if (value.empty()) {
        line.error = std::wstring(name) + L" needs a value";
        return line;
      }
    } else if (equals != std::wstring::npos) {
      line.error = std::wstring(name) + L" takes no value";
      return line;
    }
    switch (found->option) {
      case Option::kHelp: line.help = true; break;
      case Option::kFull: line.full = true; break;
      case Option::kDryRun: line.dry_run = true; break;
      case Option::kQuiet: line.quiet = true; break;
      case Option::kNoImmunise: line.no_immunise = true; break;
      case Option::kAll: line.all = true; break;
      case Option::kThreads:
        line.threads = ThreadCount(value, most_threads);
        if (line.threads == 0) {
          line.error = L"--threads needs a number from 1 to " + std::to_wstring(most_threads);
          return line;
        }
        break;
      case Option::kJson: line.json = value; break;
      case Option::kTo: line.to = value; break;
    }
  }
  // With --help nothing is run, so "scan --help" is no error for want of a folder.
  if (!line.help) CheckOperands(&line);
  return line;
}

}  // namespace nox::app
