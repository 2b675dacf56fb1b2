// Questions and notices for the user: top-most message boxes without an owner window, shown
// from any thread. Windows: MessageBoxW. Linux: the window's dialog when a window is up, else
// the terminal when standard input is one, else the answers listed in NOXWATCH_ANSWERS
// ("yes,no,...", taken in order, then No).
#pragma once

#include <cstdint>
#include <string>

namespace nox::sys {

// MessageBoxW numbering for buttons, icons and answers.
inline constexpr std::uint32_t kPromptOk = 0x0;
inline constexpr std::uint32_t kPromptYesNo = 0x4;
inline constexpr std::uint32_t kPromptIconError = 0x10;
inline constexpr std::uint32_t kPromptIconQuestion = 0x20;
inline constexpr std::uint32_t kPromptIconWarning = 0x30;
inline constexpr std::uint32_t kPromptIconInformation = 0x40;

inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Shows the message and returns the answer (kAnswerOk for a notice).
int ShowPrompt(const std::wstring& text, const std::wstring& caption, std::uint32_t style);

// A window front end shows prompts itself while it is up; null restores the default.
using PromptHandler = int (*)(const std::wstring& text, const std::wstring& caption, std::uint32_t style);
void SetPromptHandler(PromptHandler handler);

}  // namespace nox::sys
