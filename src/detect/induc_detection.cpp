// The Induc test over a file's bytes.
#include "detect/induc_detection.h"

#include <algorithm>
#include <string_view>

namespace nox {
namespace {

constexpr std::string_view kStartsProcesses = "CreateProcess";
constexpr std::string_view kRunsCompiler = "\\bin\\dcc32.exe\"";
constexpr std::string_view kReadsRootDirQuoted = "ValueEx(k,'RootDir'";
constexpr std::string_view kReadsRootDirDollar = "ValueEx(k,$RootDir$";

}  // namespace

bool IsInducInfected(std::span<const std::uint8_t> content) {
  // The view refers to the content without copying it and carries its own length, so zero bytes in
  // a binary do not end the search.
  const std::string_view searched(reinterpret_cast<const char*>(content.data()),
                                  std::min(content.size(), kInducSearchEnd));
  const auto holds = [&](std::string_view pattern) { return searched.find(pattern) != std::string_view::npos; };
  // Evaluation stops at the first missing trace, so a file without "CreateProcess" costs one
  // search instead of up to four.
  return holds(kStartsProcesses) && holds(kRunsCompiler) && (holds(kReadsRootDirQuoted) || holds(kReadsRootDirDollar));
}

}  // namespace nox
