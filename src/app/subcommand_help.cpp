#include "app/subcommand_help.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/process_state.h"
#include "detect/crc32.h"
#include "detect/signature_resources.h"
#include "sys/resources.h"

namespace nox::app {
namespace {

constexpr char kProgramUsage[] =
    "Usage: noxwatch COMMAND [OPTION...] [--] [ARGUMENT...]\n"
    "Cleans USB sticks of autorun and shortcut worms.\n"
    "\n"
    "Commands:\n"
    "  scan PATH...          scan each stick (or any folder) as a removable drive\n"
    "  restore [ID...]       list the backups of removed files, or put files back\n"
    "  status [PATH...]      per drive: immunised, write-protected, backups from it\n"
    "  unimmunise PATH...    remove the program's immunisation folder from a stick\n"
    "  watch                 scan each removable drive that is mounted, until stopped\n"
    "  help [COMMAND]        this text, or a command's\n"
    "\n"
    "  --help, -h, /?        this text\n"
    "  --version             the build, platform and signature set\n"
    "\n"
    "Without a command the window opens; the Windows switches (/s /f /a /usb /watch\n"
    "/restore /status /unimmunise /report /threads /dryrun) work as before.\n"
    "\n"
    "Exit status of the commands: 0 nothing found, 1 threats found and all dealt with,\n"
    "2 an error (an unusable path or option, another instance running, a report not\n"
    "written, nothing scanned), 3 threats found and some left in place (or, for restore and\n"
    "unimmunise, something refused).\n";

constexpr char kScanUsage[] =
    "Usage: noxwatch scan [--full] [--dry-run] [--no-immunise] [--json FILE] [--threads N]\n"
    "                     [--quiet] [--] PATH...\n"
    "Scans each PATH (a mounted stick or any folder) as a removable drive: the root sweep,\n"
    "the immunisation against a new autorun.inf, and the walk of every file beneath it.\n"
    "\n"
    "  --full          run the full scan: the system repairs, the running programs and every\n"
    "                  drive of the machine besides the PATHs (on Linux the PATHs are the\n"
    "                  only drives)\n"
    "  --dry-run       change nothing; list what a real run would do\n"
    "  --no-immunise   leave the drive's root without the immunisation folder\n"
    "  --json FILE     write a JSON report to FILE\n"
    "  --threads N     read and fingerprint files with N threads\n"
    "  --quiet         print only the findings\n"
    "\n"
    "Each finding is printed on its own line (PATH: what it was -> what was done), then a\n"
    "summary saying where the backups and the log are; the progress line and errors go to\n"
    "standard error. Exit status: 0 nothing found, 1 threats found and all dealt with,\n"
    "2 an error, 3 threats found and some left in place (also every threat of a dry run).\n";

constexpr char kRestoreUsage[] =
    "Usage: noxwatch restore [--json FILE] [--to DIR] [ID... | --all]\n"
    "Without an ID, lists the backups of removed files, newest first. With IDs (or --all),\n"
    "puts each file back where it was, or into DIR with --to.\n"
    "Exit status: 0 done, 2 an unusable option, 3 something was refused.\n";

constexpr char kStatusUsage[] =
    "Usage: noxwatch status [--json FILE] [--] [PATH...]\n"
    "Per drive (on Linux each PATH, else every drive present): its type, whether it is\n"
    "immunised, whether it is write-protected and how many backups came from it.\n"
    "Exit status: 0 done, 2 an unusable path or option.\n";

constexpr char kUnimmuniseUsage[] =
    "Usage: noxwatch unimmunise [--json FILE] [--] PATH...\n"
    "Removes the immunisation folder the program made at the root of each PATH; a file or\n"
    "folder of that name made by anyone else is left alone.\n"
    "Exit status: 0 no immunisation of the program's is left, 2 an unusable path or option,\n"
    "3 something was left alone.\n";

constexpr char kWatchUsage[] =
    "Usage: noxwatch watch\n"
    "Without a window, until SIGTERM or SIGINT, scans each removable drive that is mounted\n"
    "and leaves a JSON report for each in the state folder's reports folder.\n"
    "Exit status: 0 stopped, 2 not available here or another instance running.\n";

}  // namespace

std::string UsageText(Subcommand command) {
  switch (command) {
    case Subcommand::kScan: return kScanUsage;
    case Subcommand::kRestore: return kRestoreUsage;
    case Subcommand::kStatus: return kStatusUsage;
    case Subcommand::kUnimmunise: return kUnimmuniseUsage;
    case Subcommand::kWatch: return kWatchUsage;
    default: return kProgramUsage;
  }
}

std::string VersionText() {
  const std::wstring build = kProgramBuild;
  std::string text = "noxwatch build " + std::string(build.begin(), build.end()) + " (" NOX_PLATFORM_NAME ")\n";
  const auto set = sys::FindResourceBytes(sys::NamedResourceType(kSignatureResourceType), kCrcSetResourceId);
  std::vector<std::uint32_t> values;
  if (set.empty() || Failed(LoadSignatures(set, &values))) {
    text += "signature set: missing or damaged\n";
    return text;
  }
  char line[96];
  std::snprintf(line, sizeof line, "signature set: %zu CRC-32 values, %zu bytes, CRC-32 %08x\n", values.size(),
                set.size(), static_cast<unsigned>(UpdateCrc32(0, set.data(), set.size())));
  return text + line;
}

}  // namespace nox::app
