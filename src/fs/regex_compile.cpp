// Pattern text to program. A recursive-descent parser builds a small tree whose depth is bounded
// by kRegexMaxNesting, so neither the parser nor the emitter can exhaust the stack; the emitter
// then lays the tree out as backtracking instructions.
#include <cwctype>
#include <memory>
#include <utility>
#include <vector>

#include "fs/regex_program.h"

namespace nox::regex {

wchar_t LowerCase(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c))); }

namespace {

// A backslash and one of these letters stands for the pattern beside it; looked up in order.
struct Abbreviation {
  wchar_t letter;
  const wchar_t* pattern;
};
constexpr Abbreviation kAbbreviations[] = {
    {L'a', L"([a-zA-Z0-9])"},
    {L'b', L"([ \\t])"},
    {L'c', L"([a-zA-Z])"},
    {L'd', L"([0-9])"},
    {L'h', L"([0-9a-fA-F])"},
    {L'n', L"(\r|(\r?\n))"},
    {L'q', L"(\"[^\"]*\")|('[^']*')"},
    {L'w', L"([a-zA-Z]+)"},
    {L'z', L"([0-9]+)"},
};

constexpr std::size_t kNoCapture = static_cast<std::size_t>(-1);
// Back-reference numbers beyond this cannot name a group of any pattern we would compile.
constexpr std::size_t kMaxReference = 1'000'000;

enum class Kind { kChar, kAny, kClass, kGroup, kSequence, kAlternation, kRepeat, kNot, kBackReference, kEnd };

struct Node {
  explicit Node(Kind k) : kind(k) {}
  Kind kind;
  wchar_t ch = 0;
  std::size_t index = 0;   // class, capture group (kNoCapture for a plain group), referenced group
  bool at_least_once = false;  // repeat: `+`
  bool unbounded = false;      // repeat: `*` or `+`
  bool greedy = true;
  std::vector<std::unique_ptr<Node>> children;
};
using NodePtr = std::unique_ptr<Node>;

bool IsQuantifier(wchar_t c) { return c == L'*' || c == L'+' || c == L'?'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

class Parser {
 public:
  // `top_level` is the caller's own pattern (anchors and back-references count there); the
  // texts of abbreviations are parsed by nested parsers into the same program.
  Parser(std::wstring_view text, bool top_level, Program* program)
      : text_(text), top_level_(top_level), program_(program) {}

  RegexError ParseAll(std::size_t depth, NodePtr* out) {
    if (top_level_ && !text_.empty() && text_[0] == L'^') {
      program_->anchored = true;
      pos_ = 1;
    }
    RegexError error = ParseAlternation(depth, out);
    if (error != RegexError::kNone) return error;
    if (pos_ < text_.size()) return RegexError::kUnbalancedGroup;  // a closer with no opener
    if (has_reference_ && max_reference_ >= program_->group_count) return RegexError::kBadBackReference;
    return RegexError::kNone;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  wchar_t Peek() const { return text_[pos_]; }

  RegexError ParseAlternation(std::size_t depth, NodePtr* out) {
    auto alternation = std::make_unique<Node>(Kind::kAlternation);
    for (;;) {
      NodePtr sequence;
      RegexError error = ParseSequence(depth, &sequence);
      if (error != RegexError::kNone) return error;
      alternation->children.push_back(std::move(sequence));
      if (AtEnd() || Peek() != L'|') break;
      ++pos_;
    }
    if (alternation->children.size() == 1) {
      *out = std::move(alternation->children[0]);
    } else {
      *out = std::move(alternation);
    }
    return RegexError::kNone;
  }

  RegexError ParseSequence(std::size_t depth, NodePtr* out) {
    auto sequence = std::make_unique<Node>(Kind::kSequence);
    while (!AtEnd() && Peek() != L'|' && Peek() != L')' && Peek() != L'}') {
      NodePtr item;
      RegexError error = ParseItem(depth, &item);
      if (error != RegexError::kNone) return error;
      sequence->children.push_back(std::move(item));
    }
    if (sequence->children.size() == 1) {
      *out = std::move(sequence->children[0]);
    } else {
      *out = std::move(sequence);
    }
    return RegexError::kNone;
  }

  // An item: `!` and the item it negates, or an atom with at most one quantifier.
  RegexError ParseItem(std::size_t depth, NodePtr* out) {
    const wchar_t c = Peek();
    if (IsQuantifier(c)) return RegexError::kNothingToRepeat;
    if (c == L'!') {
      if (depth >= kRegexMaxNesting) return RegexError::kTooDeep;
      ++pos_;
      if (AtEnd() || Peek() == L'|' || Peek() == L')' || Peek() == L'}') return RegexError::kNothingToRepeat;
      auto negation = std::make_unique<Node>(Kind::kNot);
      NodePtr item;
      RegexError error = ParseItem(depth + 1, &item);
      if (error != RegexError::kNone) return error;
      negation->children.push_back(std::move(item));
      *out = std::move(negation);
      return RegexError::kNone;
    }
    NodePtr atom;
    RegexError error = ParseAtom(depth, &atom);
    if (error != RegexError::kNone) return error;
    if (AtEnd() || !IsQuantifier(Peek())) {
      *out = std::move(atom);
      return RegexError::kNone;
    }
    auto repeat = std::make_unique<Node>(Kind::kRepeat);
    const wchar_t quantifier = Peek();
    ++pos_;
    repeat->at_least_once = quantifier == L'+';
    repeat->unbounded = quantifier != L'?';
    if (!AtEnd() && Peek() == L'?') {
      repeat->greedy = false;
      ++pos_;
    }
    if (!AtEnd() && IsQuantifier(Peek())) return RegexError::kNothingToRepeat;
    repeat->children.push_back(std::move(atom));
    *out = std::move(repeat);
    return RegexError::kNone;
  }

  RegexError ParseAtom(std::size_t depth, NodePtr* out) {
    const wchar_t c = Peek();
    if (c == L'(' || c == L'{') {
      if (depth >= kRegexMaxNesting) return RegexError::kTooDeep;
      ++pos_;
      auto group = std::make_unique<Node>(Kind::kGroup);
      group->index = c == L'{' ? program_->group_count++ : kNoCapture;
      NodePtr body;
      RegexError error = ParseAlternation(depth + 1, &body);
      if (error != RegexError::kNone) return error;
      if (AtEnd() || Peek() != (c == L'(' ? L')' : L'}')) return RegexError::kUnbalancedGroup;
      ++pos_;
      group->children.push_back(std::move(body));
      *out = std::move(group);
      return RegexError::kNone;
    }
    if (c == L'[') return ParseClass(out);
    if (c == L'\\') return ParseEscape(depth, out);
    ++pos_;
    if (c == L'.') {
      *out = std::make_unique<Node>(Kind::kAny);
    } else if (c == L'$' && top_level_ && AtEnd()) {
      *out = std::make_unique<Node>(Kind::kEnd);
    } else {
      *out = Literal(c);
    }
    return RegexError::kNone;
  }

  RegexError ParseEscape(std::size_t depth, NodePtr* out) {
    ++pos_;
    if (AtEnd()) return RegexError::kTrailingBackslash;
    const wchar_t c = Peek();
    if (IsDigit(c)) {
      std::size_t number = 0;
      while (!AtEnd() && IsDigit(Peek())) {
        number = number * 10 + static_cast<std::size_t>(Peek() - L'0');
        if (number > kMaxReference) return RegexError::kBadBackReference;
        ++pos_;
      }
      auto reference = std::make_unique<Node>(Kind::kBackReference);
      reference->index = number;
      if (!has_reference_ || number > max_reference_) max_reference_ = number;
      has_reference_ = true;
      *out = std::move(reference);
      return RegexError::kNone;
    }
    ++pos_;
    for (const Abbreviation& abbreviation : kAbbreviations) {
      if (abbreviation.letter != c) continue;
      // An abbreviation is one item, as if its pattern stood in a plain group.
      if (depth >= kRegexMaxNesting) return RegexError::kBadAbbreviation;
      Parser nested(abbreviation.pattern, false, program_);
      auto group = std::make_unique<Node>(Kind::kGroup);
      group->index = kNoCapture;
      NodePtr body;
      if (nested.ParseAll(depth + 1, &body) != RegexError::kNone) return RegexError::kBadAbbreviation;
      group->children.push_back(std::move(body));
      *out = std::move(group);
      return RegexError::kNone;
    }
    *out = Literal(c);
    return RegexError::kNone;
  }

  RegexError ParseClass(NodePtr* out) {
    ++pos_;
    CharClass set;
    if (!AtEnd() && Peek() == L'^') {
      set.negated = true;
      ++pos_;
    }
    for (;;) {
      if (AtEnd()) return RegexError::kUnterminatedClass;
      if (Peek() == L']') break;
      wchar_t low = 0;
      if (!ClassMember(&low)) return RegexError::kUnterminatedClass;
      wchar_t high = low;
      // A `-` is a range only between two members; first or last it is itself.
      if (pos_ + 1 < text_.size() && Peek() == L'-' && text_[pos_ + 1] != L']') {
        ++pos_;
        if (!ClassMember(&high)) return RegexError::kUnterminatedClass;
        if (high < low) return RegexError::kReversedRange;
      }
      set.ranges.emplace_back(low, high);
    }
    ++pos_;
    auto node = std::make_unique<Node>(Kind::kClass);
    node->index = program_->classes.size();
    program_->classes.push_back(std::move(set));
    *out = std::move(node);
    return RegexError::kNone;
  }

  // One member of a set, with its escape resolved; false when the pattern ends inside it.
  bool ClassMember(wchar_t* member) {
    wchar_t c = Peek();
    ++pos_;
    if (c == L'\\') {
      if (AtEnd()) return false;
      c = Peek();
      ++pos_;
      if (c == L't') c = L'\t';
    }
    *member = c;
    return true;
  }

  NodePtr Literal(wchar_t c) const {
    auto node = std::make_unique<Node>(Kind::kChar);
    node->ch = program_->case_sensitive ? c : LowerCase(c);
    return node;
  }

  std::wstring_view text_;
  std::size_t pos_ = 0;
  bool top_level_;
  Program* program_;
  bool has_reference_ = false;
  std::size_t max_reference_ = 0;
};

class Emitter {
 public:
  explicit Emitter(Program* program) : program_(program) {}

  void Emit(const Node& node) {
    switch (node.kind) {
      case Kind::kChar: {
        Instruction& instruction = Add(Op::kChar);
        instruction.ch = node.ch;
        break;
      }
      case Kind::kAny:
        Add(Op::kAny);
        break;
      case Kind::kClass:
        Add(Op::kClass).x = Index(node.index);
        break;
      case Kind::kEnd:
        Add(Op::kEnd);
        break;
      case Kind::kBackReference:
        Add(Op::kBackReference).x = Index(node.index);
        break;
      case Kind::kSequence:
        for (const NodePtr& child : node.children) Emit(*child);
        break;
      case Kind::kGroup:
        if (node.index == kNoCapture) {
          Emit(*node.children[0]);
        } else {
          Add(Op::kOpen).x = Index(node.index);
          Emit(*node.children[0]);
          Add(Op::kClose).x = Index(node.index);
        }
        break;
      case Kind::kAlternation:
        EmitAlternation(node);
        break;
      case Kind::kRepeat:
        EmitRepeat(node);
        break;
      case Kind::kNot: {
        const std::size_t begin = Here();
        Add(Op::kNotBegin);
        Emit(*node.children[0]);
        Add(Op::kNotMatched);
        At(begin).x = Index(Here());
        break;
      }
    }
  }

  void Finish() { Add(Op::kMatch); }

 private:
  // Each alternative but the last is entered through a split whose other branch is the next one.
  void EmitAlternation(const Node& node) {
    std::vector<std::size_t> jumps;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      if (i + 1 == node.children.size()) {
        Emit(*node.children[i]);
        break;
      }
      const std::size_t split = Here();
      Add(Op::kSplit).x = Index(split + 1);
      Emit(*node.children[i]);
      jumps.push_back(Here());
      Add(Op::kJump);
      At(split).y = Index(Here());
    }
    for (std::size_t jump : jumps) At(jump).x = Index(Here());
  }

  // `?` is a split around the body. `*` and `+` mark where each iteration starts and, after the
  // body, loop again only when the iteration consumed something: an empty iteration cannot
  // repeat forever.
  void EmitRepeat(const Node& node) {
    const Node& body = *node.children[0];
    if (!node.unbounded) {
      const std::size_t split = Here();
      Add(Op::kSplit);
      Emit(body);
      SetSplit(split, split + 1, Here(), node.greedy);
      return;
    }
    const std::size_t loop = program_->loop_count++;
    std::size_t split = 0;
    if (!node.at_least_once) {
      split = Here();
      Add(Op::kSplit);
    }
    const std::size_t first = Here();
    Add(Op::kMark).x = Index(loop);
    Emit(body);
    Instruction& repeat = Add(Op::kRepeat);
    repeat.x = Index(loop);
    repeat.y = Index(first);
    repeat.greedy = node.greedy;
    if (!node.at_least_once) SetSplit(split, first, Here(), node.greedy);
  }

  // The preferred branch is the body for greedy repetition, the way out for lazy.
  void SetSplit(std::size_t split, std::size_t body, std::size_t out, bool greedy) {
    At(split).x = Index(greedy ? body : out);
    At(split).y = Index(greedy ? out : body);
  }

  Instruction& Add(Op op) {
    program_->code.emplace_back();
    program_->code.back().op = op;
    return program_->code.back();
  }
  Instruction& At(std::size_t index) { return program_->code[index]; }
  std::size_t Here() const { return program_->code.size(); }
  static std::uint32_t Index(std::size_t value) { return static_cast<std::uint32_t>(value); }

  Program* program_;
};

}  // namespace

RegexError Compile(std::wstring_view pattern, bool case_sensitive, Program* program) {
  program->case_sensitive = case_sensitive;
  NodePtr root;
  Parser parser(pattern, true, program);
  const RegexError error = parser.ParseAll(0, &root);
  if (error != RegexError::kNone) return error;
  Emitter emitter(program);
  emitter.Emit(*root);
  emitter.Finish();
  return RegexError::kNone;
}

}  // namespace nox::regex
