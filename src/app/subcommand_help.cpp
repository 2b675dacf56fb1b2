/*
 * Supplies the texts for help and version. Usage comes from the catalogue by command, with the
 * program's general help for a command without its own; the version text also loads the embedded
 * signature set, so it shows whether that set can be read.
 */
#include "app/subcommand_help.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/process_state.h"
#include "detect/crc32.h"
#include "detect/signature_resources.h"
#include "sys/resources.h"
#include "text/catalogue.h"

namespace nox::app {

std::wstring UsageText(Subcommand command) {
  switch (command) {
    case Subcommand::kScan: return text::Text("help.scan");
    case Subcommand::kRestore: return text::Text("help.restore");
    case Subcommand::kStatus: return text::Text("help.status");
    case Subcommand::kUnimmunise: return text::Text("help.unimmunise");
    case Subcommand::kWatch: return text::Text("help.watch");
    default: return text::Text("help.program");
  }
}

std::string VersionText() {
  const std::wstring build = kProgramBuild;
  std::string text = "noxwatch build " + std::string(build.begin(), build.end()) + " (" NOX_PLATFORM_NAME ")\n";
  const auto set = sys::FindResourceBytes(sys::NamedResourceType(kSignatureResourceType), kCrcSetResourceId);
  std::vector<std::uint32_t> values;
  // A set that is absent and one that does not load give the same line, and the build line is
  // still returned.
  if (set.empty() || Failed(LoadSignatures(set, &values))) {
    text += "signature set: missing or damaged\n";
    return text;
  }
  // Two counts of 20 digits make 95 characters, which with the terminator just fill the buffer; a
  // longer text needs more room.
  char line[96];
  std::snprintf(line, sizeof line, "signature set: %zu CRC-32 values, %zu bytes, CRC-32 %08x\n", values.size(),
                set.size(), static_cast<unsigned>(UpdateCrc32(0, set.data(), set.size())));
  return text + line;
}

}  // namespace nox::app
