// Path macros: the known-bad path list writes machine-dependent folders as a name between
// percent signs (%windir%\system32\x.exe). ExpandPathMacros replaces one such macro by the
// folder it names on this machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sys/status.h"

namespace nox {

// Failures of ExpandPathMacros besides the status of a failed lookup: the macros whose failed
// lookup is told apart from the folder layer's own reason, and a text that cannot expand.
inline constexpr Status kMacroNotExpanded = -1;  // no macro in the text, or no room for the result
inline constexpr Status kMacroProgramFilesFailed = -2;
inline constexpr Status kMacroProfileFailed = -5;
inline constexpr Status kMacroSysTmpFailed = -22;
inline constexpr Status kMacroSysTempFailed = -23;

// Longest prefix, name and suffix of a macro text; longer fields are refused.
inline constexpr std::size_t kMacroPrefixMax = 7;
inline constexpr std::size_t kMacroNameMax = 63;
inline constexpr std::size_t kMacroSuffixMax = 259;

struct MacroSplit {
  std::wstring_view prefix;
  std::wstring_view name;
  std::wstring_view suffix;
};

// Splits the text with the pattern "{.*}%{.+?}%{.*}": the macro opens at the last percent
// sign that is followed, two or more characters later, by another one, and closes at the
// first such one. Earlier macros stay in the prefix. False when there is no macro (or the
// text is too long for the engine's work budget).
bool SplitPathMacro(std::wstring_view text, MacroSplit* split);

// The value of the macro `name` (compared without regard to case); a name outside the table
// has the empty value. Fails with the macro's own failure, or else its lookup's status.
Status LookUpPathMacro(std::wstring_view name, std::wstring* value);

// prefix + value + suffix with exactly one backslash where value and suffix meet; a value
// without a trailing backslash gets one even when the suffix is empty.
std::wstring JoinMacroValue(std::wstring_view prefix, std::wstring_view value, std::wstring_view suffix);

// Expands the last macro of `text` into *expanded, which must stay shorter than `capacity`
// characters (the caller's buffer size, terminator included). Fails with kMacroNotExpanded,
// *expanded empty, when the text holds no macro, its fields are too long or the result does
// not fit; otherwise with the failing lookup's (kMacroProgramFilesFailed, kMacroProfileFailed,
// kMacroSysTmpFailed, kMacroSysTempFailed, or the folder layer's status), *expanded untouched.
Status ExpandPathMacros(std::wstring_view text, std::wstring* expanded, std::size_t capacity);

}  // namespace nox
