// Prompts on Windows: top-most message boxes owned by the window while it is up, or, when NOXWATCH_ANSWERS is
// set, the scripted answers (no dialog can be clicked in scripted runs and under Wine).
#include "sys/prompts.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "sys/codepage.h"
#include "sys/scripted_answers.h"

namespace nox::sys {
namespace {

std::atomic<PromptHandler> g_handler{nullptr};
std::atomic<HWND> g_owner{nullptr};

// True with the variable's value when it is set (an empty value counts as set).
bool ReadAnswersVariable(std::string* list) {
  const std::wstring name = Utf8ToWide(kAnswersVariable);
  const DWORD needed = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (needed == 0) return false;
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name.c_str(), value.data(), needed);
  value.resize(length < needed ? length : 0);
  *list = WideToUtf8(value);
  return true;
}

}  // namespace

int ShowPrompt(const std::wstring& text, const std::wstring& caption, std::uint32_t style) {
  if (const PromptHandler handler = g_handler.load()) return handler(text, caption, style);
  std::string list;
  if (ReadAnswersVariable(&list)) return AnswerFromList(list, text, caption, style);
  return ::MessageBoxW(g_owner.load(), text.c_str(), caption.c_str(), style | MB_TOPMOST);
}

void SetPromptHandler(PromptHandler handler) { g_handler = handler; }

void SetPromptOwner(std::uintptr_t window) { g_owner = reinterpret_cast<HWND>(window); }

}  // namespace nox::sys
