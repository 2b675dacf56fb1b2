// The compiled form of a regular expression, shared by the parser that writes it and the
// matcher that runs it: a list of backtracking instructions over numbered slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/regex.h"

namespace nox::regex {

enum class Op : std::uint8_t {
  kChar,           // ch (already in lower case when the pattern ignores case)
  kAny,
  kClass,          // x: index into classes
  kSplit,          // continue at x; y is the alternative on backtracking
  kJump,           // x
  kOpen,           // x: group; remembers where the group's text starts
  kClose,          // x: group; the group's text becomes valid
  kMark,           // x: loop; remembers where this iteration starts
  kRepeat,         // x: loop, y: first body instruction; loops again unless the iteration was empty
  kBackReference,  // x: group
  kEnd,            // only at the end of the input
  kNotBegin,       // x: first instruction after the negated item
  kNotMatched,     // the negated item matched, so the negation fails
  kMatch,
};

struct Instruction {
  Op op = Op::kMatch;
  bool greedy = true;  // kRepeat
  wchar_t ch = 0;      // kChar
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

struct CharClass {
  bool negated = false;
  std::vector<std::pair<wchar_t, wchar_t>> ranges;  // inclusive, as written
};

struct Program {
  std::vector<Instruction> code;
  std::vector<CharClass> classes;
  std::size_t group_count = 0;
  std::size_t loop_count = 0;
  bool anchored = false;  // leading `^`
  bool case_sensitive = true;

  // Per group: where its text starts while it is open, then its start and end; per loop: the
  // position where its current iteration began.
  std::size_t SlotCount() const { return group_count * 3 + loop_count; }
  static std::size_t OpenSlot(std::size_t group) { return group * 3; }
  static std::size_t StartSlot(std::size_t group) { return group * 3 + 1; }
  static std::size_t EndSlot(std::size_t group) { return group * 3 + 2; }
  std::size_t LoopSlot(std::size_t loop) const { return group_count * 3 + loop; }
};

// Compiles `pattern` (not the missing pattern) into `program`, which must be empty.
// Throws std::bad_alloc when memory runs out.
RegexError Compile(std::wstring_view pattern, bool case_sensitive, Program* program);

// Lower case as the engine compares without regard to case.
wchar_t LowerCase(wchar_t c);

}  // namespace nox::regex
