// What the update tests share: the announced builds made beside the test executable with their
// signatures, a loopback server to fetch them from, and the answer given to the update's question.
#pragma once

#include <string>
#include <vector>

#include "support/loopback_server.h"
#include "support/temp_folder.h"

namespace nox::update::test_support {

// The file of the build stand-in carrying `build` ("0908213" or "0908214"), and its
// signatures by the tests' release key (".sig") and by another key (".othersig").
std::wstring CarrierPath(const std::wstring& build);
std::string CarrierBytes(const std::wstring& build, const std::wstring& suffix = L"");

// Answers every question with `answer` while it lives and keeps what was asked.
class ScriptedPrompts {
 public:
  explicit ScriptedPrompts(int answer);
  ~ScriptedPrompts();
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;
  static std::vector<std::wstring>& asked();
};

}  // namespace nox::update::test_support
