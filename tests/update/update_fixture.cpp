#include "update/update_fixture.h"

#include "sys/path_rules.h"
#include "sys/prompts.h"
#include "sys/system_paths.h"

namespace nox::update::test_support {
namespace {
int g_answer = 0;
}  // namespace

std::wstring CarrierPath(const std::wstring& build) {
  std::wstring program;
  static_cast<void>(sys::GetProgramPath(&program));
  return JoinPath(ParentPart(program), L"nox_test_build_" + build + L"" NOX_TEST_BUILD_SUFFIX);
}

std::string CarrierBytes(const std::wstring& build, const std::wstring& suffix) {
  return test::ReadTestFile(CarrierPath(build) + suffix);
}

ScriptedPrompts::ScriptedPrompts(int answer) {
  g_answer = answer;
  asked().clear();
  sys::SetPromptHandler([](const std::wstring& text, const std::wstring&, std::uint32_t) {
    asked().push_back(text);
    return g_answer;
  });
}

ScriptedPrompts::~ScriptedPrompts() { sys::SetPromptHandler(nullptr); }

std::vector<std::wstring>& ScriptedPrompts::asked() {
  static std::vector<std::wstring> texts;
  return texts;
}

}  // namespace nox::update::test_support
