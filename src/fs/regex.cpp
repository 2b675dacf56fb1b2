// The matcher: runs a compiled program depth-first over the input, keeping every choice point
// and every overwritten slot on an explicit stack, and stops when the work budget is spent.
#include "fs/regex.h"

#include <cwctype>
#include <new>

#include "fs/regex_program.h"

namespace nox {
namespace {

using regex::Instruction;
using regex::Op;
using regex::Program;

constexpr std::size_t kUnset = static_cast<std::size_t>(-1);

enum class FrameKind : std::uint8_t {
  kChoice,   // resume at `at` with the input position `value`
  kRestore,  // slot `at` held `value`
  kNot,      // a negated item began at position `value`; `at` follows the item
};

struct Frame {
  FrameKind kind;
  std::uint32_t at;
  std::size_t value;
};

enum class Outcome { kMatched, kFailed, kGaveUp };

class Machine {
 public:
  Machine(const Program& program, std::wstring_view input)
      : program_(program), input_(input), slots_(program.SlotCount(), kUnset) {}

  // One attempt at `start`. A failed attempt leaves every slot as it found it.
  Outcome Run(std::size_t start) {
    std::size_t pc = 0;
    std::size_t pos = start;
    for (;;) {
      if (++work_ > kRegexWorkLimit) return Outcome::kGaveUp;
      const Instruction& instruction = program_.code[pc];
      bool ok = true;
      switch (instruction.op) {
        case Op::kChar:
          ok = pos < input_.size() && Fold(input_[pos]) == instruction.ch;
          ++pos;
          ++pc;
          break;
        case Op::kAny:
          ok = pos < input_.size();
          ++pos;
          ++pc;
          break;
        case Op::kClass:
          ok = pos < input_.size() && InClass(program_.classes[instruction.x], input_[pos]);
          ++pos;
          ++pc;
          break;
        case Op::kSplit:
          stack_.push_back({FrameKind::kChoice, instruction.y, pos});
          pc = instruction.x;
          break;
        case Op::kJump:
          pc = instruction.x;
          break;
        case Op::kOpen:
          Set(Program::OpenSlot(instruction.x), pos);
          ++pc;
          break;
        case Op::kClose:
          Set(Program::StartSlot(instruction.x), slots_[Program::OpenSlot(instruction.x)]);
          Set(Program::EndSlot(instruction.x), pos);
          ++pc;
          break;
        case Op::kMark:
          Set(program_.LoopSlot(instruction.x), pos);
          ++pc;
          break;
        case Op::kRepeat:
          if (slots_[program_.LoopSlot(instruction.x)] == pos) {
            ++pc;  // an empty iteration ends the loop
          } else if (instruction.greedy) {
            stack_.push_back({FrameKind::kChoice, static_cast<std::uint32_t>(pc + 1), pos});
            pc = instruction.y;
          } else {
            stack_.push_back({FrameKind::kChoice, instruction.y, pos});
            ++pc;
          }
          break;
        case Op::kBackReference:
          ok = MatchReference(instruction.x, &pos);
          ++pc;
          break;
        case Op::kEnd:
          ok = pos == input_.size();
          ++pc;
          break;
        case Op::kNotBegin:
          stack_.push_back({FrameKind::kNot, instruction.x, pos});
          ++pc;
          break;
        case Op::kNotMatched:
          DropNegation();
          ok = false;
          break;
        case Op::kMatch:
          return Outcome::kMatched;
      }
      if (!ok && !Backtrack(&pc, &pos)) return Outcome::kFailed;
    }
  }

  std::size_t Slot(std::size_t index) const { return slots_[index]; }

 private:
  wchar_t Fold(wchar_t c) const { return program_.case_sensitive ? c : regex::LowerCase(c); }

  static bool InRanges(const regex::CharClass& set, wchar_t c) {
    for (const auto& [low, high] : set.ranges) {
      if (c >= low && c <= high) return true;
    }
    return false;
  }

  // Without regard to case, a character belongs to a set when either of its spellings does,
  // so that a range written in capitals still covers the small letters.
  bool InClass(const regex::CharClass& set, wchar_t c) const {
    bool found = InRanges(set, c);
    if (!found && !program_.case_sensitive) {
      found = InRanges(set, regex::LowerCase(c)) ||
              InRanges(set, static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c))));
    }
    return found != set.negated;
  }

  // A group that has not matched yet makes the reference fail.
  bool MatchReference(std::size_t group, std::size_t* pos) const {
    const std::size_t start = slots_[Program::StartSlot(group)];
    const std::size_t end = slots_[Program::EndSlot(group)];
    if (start == kUnset || end == kUnset) return false;
    const std::size_t length = end - start;
    if (input_.size() - *pos < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
      if (Fold(input_[*pos + i]) != Fold(input_[start + i])) return false;
    }
    *pos += length;
    return true;
  }

  void Set(std::size_t slot, std::size_t value) {
    stack_.push_back({FrameKind::kRestore, static_cast<std::uint32_t>(slot), slots_[slot]});
    slots_[slot] = value;
  }

  // The negated item matched: forget its choices, undo its slots, and remove its frame.
  void DropNegation() {
    while (!stack_.empty()) {
      const Frame frame = stack_.back();
      stack_.pop_back();
      if (frame.kind == FrameKind::kRestore) slots_[frame.at] = frame.value;
      if (frame.kind == FrameKind::kNot) return;
    }
  }

  // Resumes at the latest choice point, undoing slots on the way; reaching a negation's frame
  // means its item could not match, so the negation succeeds there. False when nothing is left.
  bool Backtrack(std::size_t* pc, std::size_t* pos) {
    while (!stack_.empty()) {
      const Frame frame = stack_.back();
      stack_.pop_back();
      if (frame.kind == FrameKind::kRestore) {
        slots_[frame.at] = frame.value;
        continue;
      }
      *pc = frame.at;
      *pos = frame.value;
      return true;
    }
    return false;
  }

  const Program& program_;
  std::wstring_view input_;
  std::vector<std::size_t> slots_;
  std::vector<Frame> stack_;
  std::size_t work_ = 0;
};

}  // namespace

std::wstring_view RegexMatch::Text(std::wstring_view input, std::size_t group) const {
  if (group >= groups.size() || !groups[group].matched) return {};
  const RegexGroup& range = groups[group];
  if (range.start > range.end || range.end > input.size()) return {};
  return input.substr(range.start, range.end - range.start);
}

RegexError Regex::Parse(std::wstring_view pattern, bool case_sensitive) {
  program_.reset();
  if (pattern.data() == nullptr) {
    last_error_ = RegexError::kMissingPattern;
    return last_error_;
  }
  try {
    auto program = std::make_shared<regex::Program>();
    last_error_ = regex::Compile(pattern, case_sensitive, program.get());
    if (last_error_ == RegexError::kNone) program_ = std::move(program);
  } catch (const std::bad_alloc&) {
    last_error_ = RegexError::kOutOfMemory;
  }
  return last_error_;
}

std::size_t Regex::group_count() const { return program_ ? program_->group_count : 0; }

bool Regex::Match(std::wstring_view input, RegexMatch* context) const {
  context->groups.assign(group_count(), RegexGroup{});
  context->work_limit_reached = false;
  if (!program_) return false;
  try {
    Machine machine(*program_, input);
    const std::size_t last_start = program_->anchored ? 0 : input.size();
    for (std::size_t start = 0; start <= last_start; ++start) {
      const Outcome outcome = machine.Run(start);
      if (outcome == Outcome::kFailed) continue;
      if (outcome == Outcome::kGaveUp) {
        context->work_limit_reached = true;
        return false;
      }
      for (std::size_t group = 0; group < context->groups.size(); ++group) {
        RegexGroup& range = context->groups[group];
        range.start = machine.Slot(Program::StartSlot(group));
        range.end = machine.Slot(Program::EndSlot(group));
        range.matched = range.start != kUnset;
      }
      return true;
    }
  } catch (const std::bad_alloc&) {
    context->work_limit_reached = true;
  }
  return false;
}

}  // namespace nox
