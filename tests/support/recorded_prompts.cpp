/*
 * Installs a static function as the prompt handler, which reaches the one live recorder through a
 * global pointer, stores the prompt there and returns the fixed answer.
 */
#include "support/recorded_prompts.h"

#include <gtest/gtest.h>

namespace nox::test {
namespace {

// The prompt handler is a plain function: it finds the recorder here.
RecordedPrompts* g_recorder = nullptr;

}  // namespace

RecordedPrompts::RecordedPrompts(int answer) : answer_(answer) {
  EXPECT_EQ(g_recorder, nullptr) << "one prompt recorder at a time";
  // Set before the handler is installed, since Record uses the pointer unchecked; the destructor
  // undoes both in the opposite order.
  g_recorder = this;
  sys::SetPromptHandler(&RecordedPrompts::Record);
}

RecordedPrompts::~RecordedPrompts() {
  sys::SetPromptHandler(nullptr);
  g_recorder = nullptr;
}

std::vector<std::wstring> RecordedPrompts::texts() const {
  std::vector<std::wstring> texts;
  for (const ShownPrompt& prompt : shown_) texts.push_back(prompt.text);
  return texts;
}

int RecordedPrompts::Record(const std::wstring& text, const std::wstring& caption, std::uint32_t style) {
  g_recorder->shown_.push_back({text, caption, style});
  return g_recorder->answer_;
}

}  // namespace nox::test
