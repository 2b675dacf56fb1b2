#include "support/sleepers.h"

#include "removal/process_termination.h"
#include "support/temp_folder.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/processes.h"
#include "sys/program_start.h"
#include "sys/system_paths.h"

namespace nox::test {

std::uint32_t Sleepers::Start(const std::wstring& path, const std::string& tail) {
  std::wstring program;
  if (Failed(sys::GetProgramPath(&program))) return 0;
  // Built beside the test executable.
  const std::wstring sleeper = JoinPath(ParentPart(program), L"" NOX_TEST_SLEEPER_NAME);
  if (Failed(sys::CopyFileTo(sleeper, path, true))) return 0;
  if (!tail.empty() && !WriteTestFile(path, ReadTestFile(path) + tail)) return 0;
  started_.push_back(path);
  if (Failed(sys::StartProgram(path, {}, false))) return 0;
  std::uint32_t id = 0;
  WaitFor([&] { return (id = FindProcessByPath(path)) != 0; });
  return id;
}

void Sleepers::EndAll() {
  for (const std::wstring& path : started_) {
    WaitFor([&] {
      const std::uint32_t id = FindProcessByPath(path);
      if (id != 0) static_cast<void>(sys::EndProcessIfImage(id, path));
      return id == 0;
    });
  }
  started_.clear();
}

}  // namespace nox::test
