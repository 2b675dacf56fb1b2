// Prompts on Linux: the window's dialogs while a window has registered its handler; else the
// terminal when standard input is one; else the answers of NOXWATCH_ANSWERS.
#include "sys/prompts.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "sys/codepage.h"
#include "sys/scripted_answers.h"

namespace nox::sys {
namespace {

std::atomic<PromptHandler> g_handler{nullptr};
// Prompts come from the worker and the UI thread; one at a time on the terminal.
std::mutex g_terminal_mutex;

bool IsWord(const std::string& line, const char* a, const char* b) {
  std::string lower;
  for (char c : line) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
    lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return lower == a || lower == b;
}

int AskOnTerminal(const std::wstring& text, const std::wstring& caption, std::uint32_t style) {
  std::lock_guard lock(g_terminal_mutex);
  // The terminal shows the locale's encoding.
  std::fprintf(stderr, "\n[%s]\n%s\n", WideToAnsi(caption).c_str(), WideToAnsi(text).c_str());
  if ((style & 0xF) != kPromptYesNo) return kAnswerOk;
  for (;;) {
    std::fputs("(y/n) ", stderr);
    std::fflush(stderr);
    char buffer[64];
    if (!std::fgets(buffer, sizeof(buffer), stdin)) return kAnswerNo;
    const std::string line(buffer);
    if (IsWord(line, "y", "yes")) return kAnswerYes;
    if (IsWord(line, "n", "no")) return kAnswerNo;
  }
}

}  // namespace

int ShowPrompt(const std::wstring& text, const std::wstring& caption, std::uint32_t style) {
  if (const PromptHandler handler = g_handler.load()) return handler(text, caption, style);
  if (isatty(STDIN_FILENO)) return AskOnTerminal(text, caption, style);
  const char* list = std::getenv(kAnswersVariable);
  return AnswerFromList(list ? list : "", text, caption, style);
}

void SetPromptHandler(PromptHandler handler) { g_handler = handler; }

// The GTK window owns its dialogs through its handler; there is no window handle to keep.
void SetPromptOwner(std::uintptr_t) {}

}  // namespace nox::sys
