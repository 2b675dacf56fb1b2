// The prompts that the code under test shows, recorded instead of shown, since no one is there
// to answer them: each gets the recorder's answer. The recorder takes the prompts from its making
// to its end; one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/prompts.h"

namespace nox::test {

struct ShownPrompt {
  std::wstring text;
  std::wstring caption;
  std::uint32_t style = 0;
  bool operator==(const ShownPrompt&) const = default;
};

class RecordedPrompts {
 public:
  explicit RecordedPrompts(int answer = sys::kAnswerOk);
  ~RecordedPrompts();
  RecordedPrompts(const RecordedPrompts&) = delete;
  RecordedPrompts& operator=(const RecordedPrompts&) = delete;

  const std::vector<ShownPrompt>& shown() const { return shown_; }
  // The texts shown, in order.
  std::vector<std::wstring> texts() const;
  void Clear() { shown_.clear(); }

 private:
  static int Record(const std::wstring& text, const std::wstring& caption, std::uint32_t style);

  int answer_;
  std::vector<ShownPrompt> shown_;
};

}  // namespace nox::test
