// Questions and notices for the user: top-most message boxes, owned by the program's window
// while it is up, shown from any thread. Windows: MessageBoxW. Linux: the window's dialog when a window is up, else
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

// The window the message boxes belong to while it is up (0: none), so that a question keeps the
// user from the window until it is answered. Windows: the message box's owner. Linux has no such
// handle; its window sets a handler instead, and this is ignored there.
void SetPromptOwner(std::uintptr_t window);

}  // namespace nox::sys
