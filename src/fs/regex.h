// Our own backtracking regular-expression engine over wide text, with numbered capture groups.
// Parse compiles a pattern into a small program; Match runs it with an explicit backtracking
// stack and a fixed work budget, so that neither a long subject nor a pathological pattern can
// exhaust the stack or run away.
//
// Syntax: `.` any character; `[...]` a set with ranges, `[^...]` its complement, `\` escaping
// inside it and `\t` a tab; `{...}` a capture group (numbered from 0 by opening brace), `(...)`
// a plain group; `|` alternatives tried left to right; `*`, `+`, `?` greedy and `*?`, `+?`, `??`
// lazy repetition; `!item` matches, consuming nothing, where the item does not; `\` digits a
// back-reference; `\` and a letter of the abbreviation table (a b c d h n q w z) its pattern;
// `\` and anything else that character; `^` first and `$` last anchor to the input's ends.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace nox {

namespace regex {
struct Program;
}

// Parse results. 1, 5 and 10 are the engine's documented codes; the others name the
// remaining syntax faults.
enum class RegexError : int {
  kNone = 0,
  kOutOfMemory = 1,
  kUnbalancedGroup = 2,     // a bracket or brace without its partner, or the wrong partner
  kUnterminatedClass = 3,   // `[` without `]`
  kReversedRange = 4,       // `[z-a]`
  kBadAbbreviation = 5,     // an abbreviation whose pattern did not compile where it was used
  kNothingToRepeat = 6,     // `*`, `+`, `?` or `!` with no item to apply to
  kBadBackReference = 7,    // a group number the pattern does not have
  kTrailingBackslash = 8,   // `\` as the pattern's last character
  kTooDeep = 9,             // groups and `!` nested deeper than kRegexMaxNesting
  kMissingPattern = 10,     // no pattern at all
};

// Nesting of groups, `!` and abbreviations that a pattern may use; it bounds the parser's
// recursion.
inline constexpr std::size_t kRegexMaxNesting = 200;
// Instructions one Match may execute over all the start positions it tries. Ample for any
// pattern on a path of 260 characters, and low enough that the backtracking stack stays within
// a few megabytes; a pattern that needs quadratic work, such as "{.*}%{.+?}%{.*}" on a text of
// thousands of characters without a macro, gives up there, which reads as no match.
inline constexpr std::size_t kRegexWorkLimit = 1'000'000;

// The text of one capture group: [start, end) in the input, when the group took part in the match.
struct RegexGroup {
  std::size_t start = 0;
  std::size_t end = 0;
  bool matched = false;
};

// What Match found: one entry per capture group of the pattern.
struct RegexMatch {
  std::vector<RegexGroup> groups;
  // Match gave up because the work budget ran out (or memory did); the result is "no match".
  bool work_limit_reached = false;

  // The group's text within `input`; empty when the group has no valid range.
  std::wstring_view Text(std::wstring_view input, std::size_t group) const;
};

class Regex {
 public:
  // Compiles `pattern`; a default-constructed view (no characters at all) is the missing
  // pattern. Without `case_sensitive` the pattern is compiled in lower case and the input is
  // compared in lower case. On failure nothing usable is kept and Match fails.
  RegexError Parse(std::wstring_view pattern, bool case_sensitive);

  // True when the pattern matches `input`: anchored at 0 for a leading `^`, otherwise at the
  // first start position where it matches. `context` then holds the group ranges; without a
  // match every group is left without a valid range.
  bool Match(std::wstring_view input, RegexMatch* context) const;

  RegexError last_error() const { return last_error_; }
  std::size_t group_count() const;

 private:
  std::shared_ptr<const regex::Program> program_;
  RegexError last_error_ = RegexError::kMissingPattern;
};

}  // namespace nox
