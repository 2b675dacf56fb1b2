/*
 * Checks how the program's words and long options become a SubcommandLine. The first argument
 * after the program name decides the command; lines that start with a slash switch or a drive are
 * left as kNone. Options that take a value accept it as the next argument or after an equals sign,
 * and the remaining words become operands in their order. A line that cannot be used is reported
 * through the error text, so tests of good lines expect that text to be empty.
 */
#include "app/subcommand_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nox::app {
namespace {

// A fixed limit, so the "from 1 to 4" in the expected errors does not depend on the machine.
constexpr int kMostThreads = 4;

// Puts the program name in front, as the parser expects it there; the cases below list only what
// follows it.
SubcommandLine Parse(std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), L"noxwatch");
  return ParseSubcommandLine(arguments, kMostThreads);
}

TEST(SubcommandLine, LeavesTheWindowsSwitchesAlone) {
  // "/report scan" shows that a subcommand's name counts only in first place.
  for (const auto& arguments : std::vector<std::vector<std::wstring>>{
           {}, {L"/s", L"/f"}, {L"/report", L"scan"}, {L"/restore", L"all"}, {L"E:"}, {L"/watch"}}) {
    // The empty case has no first argument to print, hence the check before indexing.
    EXPECT_EQ(Parse(arguments).command, Subcommand::kNone) << (arguments.empty() ? L"" : arguments[0]);
  }
}

TEST(SubcommandLine, ScanTakesLongOptionsInBothFormsAndDashDashEndsThem) {
  // --json takes its value from the next argument and --threads from after the equals sign. Past
  // "--" even "--odd-folder" is an operand.
  const SubcommandLine line = Parse({L"scan", L"--full", L"--dry-run", L"--json", L"r.json", L"--threads=3", L"--quiet",
                                     L"--no-immunise", L"/media/me/STICK", L"--", L"--odd-folder", L"-"});
  EXPECT_EQ(line.command, Subcommand::kScan);
  EXPECT_EQ(line.error, L"");
  EXPECT_TRUE(line.full && line.dry_run && line.quiet && line.no_immunise);
  EXPECT_FALSE(line.help);
  EXPECT_EQ(line.json, L"r.json");
  EXPECT_EQ(line.threads, 3);
  EXPECT_EQ(line.operands, (std::vector<std::wstring>{L"/media/me/STICK", L"--odd-folder", L"-"}));
}

TEST(SubcommandLine, RestoreStatusUnimmuniseAndWatch) {
  SubcommandLine line = Parse({L"restore", L"--to", L"/tmp/x", L"a.exe_1", L"b.exe_2"});
  EXPECT_EQ(line.command, Subcommand::kRestore);
  EXPECT_EQ(line.to, L"/tmp/x");
  EXPECT_EQ(line.operands, (std::vector<std::wstring>{L"a.exe_1", L"b.exe_2"}));
  // A new result replaces the old one, so the operands and target folder from above do not carry
  // over.
  line = Parse({L"restore", L"--all", L"--json=l.json"});
  EXPECT_TRUE(line.all);
  EXPECT_EQ(line.json, L"l.json");
  EXPECT_EQ(Parse({L"status"}).command, Subcommand::kStatus);
  // The folder is optional for status, unlike for scan and unimmunise.
  EXPECT_EQ(Parse({L"status", L"/media/a"}).operands, (std::vector<std::wstring>{L"/media/a"}));
  EXPECT_EQ(Parse({L"unimmunise", L"/media/a"}).command, Subcommand::kUnimmunise);
  EXPECT_EQ(Parse({L"watch"}).command, Subcommand::kWatch);
}

TEST(SubcommandLine, HelpAndVersion) {
  const struct {
    std::vector<std::wstring> arguments;
    Subcommand command;
    // True only when help is asked for a certain command. Plain help is a command of its own, so
    // "help" gives kHelp with false, while "help scan" and "scan --help" both give kScan with
    // true.
    bool help;
  } cases[] = {
      {{L"--help"}, Subcommand::kHelp, false},     {{L"-h"}, Subcommand::kHelp, false},
      {{L"/?"}, Subcommand::kHelp, false},         {{L"help"}, Subcommand::kHelp, false},
      {{L"--version"}, Subcommand::kVersion, false}, {{L"help", L"scan"}, Subcommand::kScan, true},
      {{L"scan", L"--help"}, Subcommand::kScan, true}, {{L"watch", L"-h"}, Subcommand::kWatch, true},
      // Asking for the usage needs none of the command's arguments.
      {{L"unimmunise", L"--help"}, Subcommand::kUnimmunise, true},
  };
  for (const auto& c : cases) {
    const SubcommandLine line = Parse(c.arguments);
    EXPECT_EQ(line.command, c.command) << c.arguments[0];
    EXPECT_EQ(line.help, c.help) << c.arguments[0];
    // Matters most for "unimmunise --help", since "unimmunise" without a folder is an error
    // otherwise.
    EXPECT_EQ(line.error, L"") << c.arguments[0];
  }
}

TEST(SubcommandLine, UnusableLinesSayWhy) {
  // An empty value counts as a missing one, so "--json=" and a trailing "--json" give the same
  // text. "01" is refused although its value is in range: a leading zero is not accepted.
  const struct {
    std::vector<std::wstring> arguments;
    const wchar_t* error;
  } cases[] = {
      {{L"--bogus"}, L"unknown option \"--bogus\""},
      {{L"scan"}, L"scan needs the folder of a stick (or any folder) to scan"},
      {{L"scan", L"--to", L"x", L"p"}, L"unknown option \"--to\" for scan"},
      {{L"scan", L"--json"}, L"--json needs a value"},
      {{L"scan", L"--json="}, L"--json needs a value"},
      {{L"scan", L"--full=1", L"p"}, L"--full takes no value"},
      {{L"scan", L"--threads", L"5", L"p"}, L"--threads needs a number from 1 to 4"},
      {{L"scan", L"--threads", L"01", L"p"}, L"--threads needs a number from 1 to 4"},
      {{L"scan", L"-x", L"p"}, L"unknown option \"-x\" for scan"},
      {{L"restore", L"--all", L"a.exe_1"}, L"restore takes either backup ids or --all"},
      {{L"unimmunise"}, L"unimmunise needs the folder of a stick"},
      {{L"watch", L"x"}, L"watch takes no arguments"},
      {{L"help", L"nothing"}, L"no subcommand \"nothing\""},
      {{L"--version", L"x"}, L"--version takes no arguments"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.arguments).error, c.error) << c.arguments[0];
}

}  // namespace
}  // namespace nox::app
