// Where the tests' keys lie: made by the build beside the test executable.
#include "support/test_signer.h"

#include "sys/path_rules.h"
#include "sys/system_paths.h"

namespace nox::test {

std::wstring TestKeyFolder() {
  std::wstring program;
  static_cast<void>(sys::GetProgramPath(&program));
  return JoinPath(ParentPart(program), L"update_keys");
}

}  // namespace nox::test
