// The regular-expression engine: its syntax case by case, the parse errors, and the limits that
// keep a long subject or a pathological pattern from exhausting the stack or running away.
#include "fs/regex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nox {
namespace {

using Groups = std::vector<std::optional<std::wstring>>;
constexpr std::nullopt_t kUnmatched = std::nullopt;

// The groups' texts after a match, or nothing when the pattern does not match.
std::optional<Groups> Run(const std::wstring& pattern, const std::wstring& input, bool case_sensitive) {
  Regex regex;
  EXPECT_EQ(regex.Parse(pattern, case_sensitive), RegexError::kNone);
  RegexMatch match;
  const bool matched = regex.Match(input, &match);
  EXPECT_FALSE(match.work_limit_reached);
  EXPECT_EQ(match.groups.size(), regex.group_count());
  if (!matched) {
    for (const RegexGroup& group : match.groups) EXPECT_FALSE(group.matched);
    return std::nullopt;
  }
  Groups groups;
  for (std::size_t i = 0; i < match.groups.size(); ++i) {
    if (match.groups[i].matched) {
      groups.emplace_back(std::wstring(match.Text(input, i)));
    } else {
      groups.emplace_back(kUnmatched);
    }
  }
  return groups;
}

struct MatchCase {
  const wchar_t* pattern;
  const wchar_t* input;
  std::optional<Groups> expected;  // nothing: no match
  bool case_sensitive = true;
};

void ExpectCases(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern << "\" on \"" << c.input << "\""
                                    << (c.case_sensitive ? "" : " ignoring case"));
    EXPECT_EQ(Run(c.pattern, c.input, c.case_sensitive), c.expected);
  }
}

TEST(RegexTest, MacroPatternSplitsPrefixNameAndSuffix) {
  const wchar_t* macro = L"{.*}%{.+?}%{.*}";
  ExpectCases({
      {macro, L"%a%\\%b%", Groups{L"%a%\\", L"b", L""}},
      {macro, L"%windir%\\system32\\x.exe", Groups{L"", L"windir", L"\\system32\\x.exe"}},
      {macro, L"%%a%", Groups{L"%", L"a", L""}},
      {macro, L"%windir%\\%sys32dir%\\a", Groups{L"%windir%\\", L"sys32dir", L"\\a"}},
      {macro, L"C:\\only%one", std::nullopt},
      {macro, L"%%", std::nullopt},
      {macro, L"no macro", std::nullopt},
  });
}

TEST(RegexTest, CharactersSetsAndGroups) {
  ExpectCases({
      {L"{.}", L"\n", Groups{L"\n"}},
      {L"{.}", L"", std::nullopt},
      {L"{[a-c]+}", L"xxabcay", Groups{L"abca"}},
      {L"{[^a-c]+}", L"abxyc", Groups{L"xy"}},
      {L"{[a-]+}", L"b-a-", Groups{L"-a-"}},
      {L"{[-a]+}", L"b-a-", Groups{L"-a-"}},
      {L"{[\\]x]+}", L"a]x]", Groups{L"]x]"}},
      {L"{[\\\\]}", L"a\\", Groups{L"\\"}},
      {L"{[\\t]}", L"t\t", Groups{L"\t"}},
      {L"{[\\-]}", L"a-", Groups{L"-"}},
      {L"[]", L"abc", std::nullopt},
      {L"{[^]}", L"a", Groups{L"a"}},
      {L"{{a}{b}}{c}", L"abc", Groups{L"ab", L"a", L"b", L"c"}},
      {L"{(ab)+}", L"ababa", Groups{L"abab"}},
      {L"{x}|{y}", L"y", Groups{kUnmatched, L"y"}},
      {L"{a}?b", L"b", Groups{kUnmatched}},
      {L"{}", L"abc", Groups{L""}},
      {L"", L"abc", Groups{}},
  });
}

TEST(RegexTest, AlternativesAndRepetitionPreferTheirFirstChoice) {
  ExpectCases({
      {L"{a|ab}", L"ab", Groups{L"a"}},
      {L"{ab|a}", L"ab", Groups{L"ab"}},
      {L"{a|ab}c", L"abc", Groups{L"ab"}},
      {L"{x|}", L"y", Groups{L""}},
      {L"{a+?}", L"aaa", Groups{L"a"}},
      {L"{a+}", L"aaa", Groups{L"aaa"}},
      {L"{a*}{a*}", L"aaa", Groups{L"aaa", L""}},
      {L"{a*?}{a*}", L"aaa", Groups{L"", L"aaa"}},
      {L"{a?}{a*}", L"aa", Groups{L"a", L"a"}},
      {L"{a??}{a*}", L"aa", Groups{L"", L"aa"}},
      {L"{.*}b", L"abcb", Groups{L"abc"}},
      {L"{.*?}c", L"abcc", Groups{L"ab"}},
      {L"{(a|b)*?}c", L"abbc", Groups{L"abb"}},
      {L"{(a|ab)(c|bcd)}{d*}", L"abcd", Groups{L"abcd", L""}},
      // Loops whose body can match nothing still end, and still backtrack into the body.
      {L"{(a*)*}b", L"aab", Groups{L"aa"}},
      {L"{(a*)+}b", L"b", Groups{L""}},
      {L"{(a?)*?}b", L"aab", Groups{L"aa"}},
      {L"{(!x)*}y", L"y", Groups{L""}},
      {L"{{a*}*}b", L"aab", Groups{L"aa", L""}},
  });
}

TEST(RegexTest, NegationConsumesNothingAndKeepsNoGroups) {
  ExpectCases({
      {L"{!a.}", L"ab", Groups{L"b"}},
      {L"{a!b}", L"ac", Groups{L"a"}},
      {L"a!b", L"ab", std::nullopt},
      {L"{(!x.)*}x", L"abcx", Groups{L"abc"}},
      {L"{!!a.}", L"ba", Groups{L"a"}},
      {L"{a!b*}", L"a", std::nullopt},  // `!` takes the repeated item, which always matches
      {L"!{a}b", L"b", Groups{kUnmatched}},
      {L"!{a}b|{a}", L"a", Groups{kUnmatched, L"a"}},
  });
}

TEST(RegexTest, BackReferencesRepeatAGroupsText) {
  ExpectCases({
      {L"{a+}b\\0", L"aabaa", Groups{L"aa"}},
      {L"{a+}b\\0", L"aaba", Groups{L"a"}},
      {L"{a+}b\\0$", L"aabaaa", std::nullopt},
      {L"{x}?y\\0", L"y", std::nullopt},  // a group that never matched
      {L"{a\\0}", L"aa", std::nullopt},  // the group is still open
      {L"({.})\\0*", L"abbbc", Groups{L"a"}},
      {L"{(.)}{.}{.}{.}{.}{.}{.}{.}{.}{.}{.}\\10", L"abcdefghijkk", Groups{L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i", L"j", L"k"}},
      {L"{a+}b\\0", L"aBA", Groups{L"a"}, false},
      {L"{a+}b\\0", L"aBA", std::nullopt},
  });
}

TEST(RegexTest, AbbreviationsStandForOneItem) {
  ExpectCases({
      {L"{\\d\\d}", L"x12", Groups{L"12"}},
      {L"{\\a+}", L"_x9_", Groups{L"x9"}},
      {L"{\\b}", L"a\tb", Groups{L"\t"}},
      {L"{\\b}", L"a b", Groups{L" "}},
      {L"{\\c+}", L"1ab2", Groups{L"ab"}},
      {L"{\\h+}", L"xyzF0a", Groups{L"F0a"}},
      {L"{a\\nb}", L"a\r\nb", Groups{L"a\r\nb"}},
      {L"{a\\nb}", L"a\rb", Groups{L"a\rb"}},
      {L"{a\\nb}", L"a\nb", Groups{L"a\nb"}},
      {L"a\\nb", L"a\n\rb", std::nullopt},
      {L"{\\q}", L"say \"hi\" now", Groups{L"\"hi\""}},
      {L"{\\q}", L"it's 'x'", Groups{L"'s '"}},
      {L"{x\\qy}", L"x'a'y", Groups{L"x'a'y"}},  // not x("..")|('..')y
      {L"{\\q+}", L"'a'\"b\"c", Groups{L"'a'\"b\""}},
      {L"{\\w}", L"12abc3", Groups{L"abc"}},
      {L"{\\z}", L"ab123c", Groups{L"123"}},
      {L"{\\d+}", L"a2024b", Groups{L"2024"}},
      // Other escapes are the character itself.
      {L"{\\t}", L"\tt", Groups{L"t"}},
      {L"{\\.}", L"a.b", Groups{L"."}},
      {L"{\\D}", L"1D", Groups{L"D"}},
      {L"{\\{\\}}", L"{}", Groups{L"{}"}},
      {L"{\\*}", L"a*", Groups{L"*"}},
  });
}

TEST(RegexTest, AnchorsOnlyAtThePatternsEnds) {
  ExpectCases({
      {L"^ab", L"cab", std::nullopt},
      {L"{^ab}", L"ab", std::nullopt},  // not first: a character
      {L"{a^}", L"a^", Groups{L"a^"}},
      {L"{ab}$", L"abab", Groups{L"ab"}},
      {L"ab$", L"abc", std::nullopt},
      {L"{a$b}", L"a$b", Groups{L"a$b"}},
      {L"{a\\$}", L"a$", Groups{L"a$"}},
      {L"a\\$", L"a", std::nullopt},
      {L"^$", L"", Groups{}},
      {L"^$", L"a", std::nullopt},
      {L"{x*}$", L"ab", Groups{L""}},
      {L"^{a|b}$", L"b", Groups{L"b"}},
  });
}

TEST(RegexTest, CaseFlagFoldsPatternInputAndSets) {
  ExpectCases({
      {L"{abc}", L"xABC", Groups{L"ABC"}, false},
      {L"{ABC}", L"xabc", Groups{L"abc"}, false},
      {L"{ABC}", L"xabc", std::nullopt},
      {L"{[A-C]+}", L"xaBc", Groups{L"aBc"}, false},
      {L"{[a-c]+}", L"xABC", Groups{L"ABC"}, false},
      {L"{[A-C]+}", L"abc", std::nullopt},
      {L"{[^a]}", L"Ab", Groups{L"b"}, false},
      {L"{\\c+}", L"1aZ2", Groups{L"aZ"}, false},
  });
}

TEST(RegexTest, MatchStartsAtTheFirstPositionThatMatches) {
  Regex regex;
  ASSERT_EQ(regex.Parse(L"{ab}", true), RegexError::kNone);
  RegexMatch match;
  ASSERT_TRUE(regex.Match(L"cabab", &match));
  EXPECT_EQ(match.groups[0].start, 1u);
  EXPECT_EQ(match.groups[0].end, 3u);

  // The same context used again: a failed match leaves no stale range behind.
  EXPECT_FALSE(regex.Match(L"cba", &match));
  ASSERT_EQ(match.groups.size(), 1u);
  EXPECT_FALSE(match.groups[0].matched);
  EXPECT_EQ(match.Text(L"cba", 0), L"");
}

TEST(RegexTest, ParseErrors) {
  const std::wstring deepest(kRegexMaxNesting, L'(');
  const std::wstring closers(kRegexMaxNesting, L')');
  const struct {
    std::wstring pattern;
    RegexError error;
  } cases[] = {
      {L"(a", RegexError::kUnbalancedGroup},
      {L"{a", RegexError::kUnbalancedGroup},
      {L"a)", RegexError::kUnbalancedGroup},
      {L"a}", RegexError::kUnbalancedGroup},
      {L"(a}", RegexError::kUnbalancedGroup},
      {L"{a)}", RegexError::kUnbalancedGroup},
      {L"[a", RegexError::kUnterminatedClass},
      {L"[a\\", RegexError::kUnterminatedClass},
      {L"[a-", RegexError::kUnterminatedClass},
      {L"[z-a]", RegexError::kReversedRange},
      {L"*a", RegexError::kNothingToRepeat},
      {L"a**", RegexError::kNothingToRepeat},
      {L"a+*", RegexError::kNothingToRepeat},
      {L"a???", RegexError::kNothingToRepeat},
      {L"a|?", RegexError::kNothingToRepeat},
      {L"(*)", RegexError::kNothingToRepeat},
      {L"^*", RegexError::kNothingToRepeat},
      {L"a!", RegexError::kNothingToRepeat},
      {L"(!)", RegexError::kNothingToRepeat},
      {L"!|a", RegexError::kNothingToRepeat},
      {L"!*", RegexError::kNothingToRepeat},
      {L"{a}\\1", RegexError::kBadBackReference},
      {L"\\0", RegexError::kBadBackReference},
      {L"{a}\\99999999999999999999", RegexError::kBadBackReference},
      {L"a\\", RegexError::kTrailingBackslash},
      {deepest + L"a" + closers, RegexError::kNone},
      {deepest + L"(a)" + closers, RegexError::kTooDeep},
      {std::wstring(kRegexMaxNesting + 1, L'!') + L"a", RegexError::kTooDeep},
      {std::wstring(100'000, L'{'), RegexError::kTooDeep},
      {std::wstring(100'000, L'!') + L"a", RegexError::kTooDeep},
      {deepest + L"\\d" + closers, RegexError::kBadAbbreviation},
      {deepest.substr(1) + L"\\d" + closers.substr(1), RegexError::kBadAbbreviation},
      {deepest.substr(2) + L"\\d" + closers.substr(2), RegexError::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern.substr(0, 40) << "\" of " << c.pattern.size());
    Regex regex;
    EXPECT_EQ(regex.Parse(c.pattern, true), c.error);
    EXPECT_EQ(regex.last_error(), c.error);
    if (c.error != RegexError::kNone) {
      RegexMatch match;
      EXPECT_FALSE(regex.Match(L"a", &match));
      EXPECT_TRUE(match.groups.empty());
    }
  }
}

TEST(RegexTest, MissingOrFailedPatternLeavesNothingToMatch) {
  Regex regex;
  RegexMatch match;
  EXPECT_EQ(regex.last_error(), RegexError::kMissingPattern);
  EXPECT_FALSE(regex.Match(L"", &match));

  EXPECT_EQ(regex.Parse(std::wstring_view(), true), RegexError::kMissingPattern);
  EXPECT_EQ(regex.Parse(L"", true), RegexError::kNone);
  EXPECT_TRUE(regex.Match(L"", &match));

  // A good pattern replaced by a bad one is gone too.
  ASSERT_EQ(regex.Parse(L"{a}", true), RegexError::kNone);
  EXPECT_EQ(regex.Parse(L"{a", true), RegexError::kUnbalancedGroup);
  EXPECT_FALSE(regex.Match(L"a", &match));
  EXPECT_EQ(regex.group_count(), 0u);
}

TEST(RegexTest, CatastrophicPatternGivesUpWithinTheWorkLimit) {
  const std::wstring subject(10'000, L'a');
  for (const wchar_t* pattern : {L"(a*)*b", L"(a|aa)+b", L"{(a*)*}\\0b"}) {
    SCOPED_TRACE(testing::Message() << "pattern " << pattern);
    Regex regex;
    ASSERT_EQ(regex.Parse(pattern, true), RegexError::kNone);
    RegexMatch match;
    EXPECT_FALSE(regex.Match(subject, &match));
    EXPECT_TRUE(match.work_limit_reached);
    for (const RegexGroup& group : match.groups) EXPECT_FALSE(group.matched);
  }
}

// Every repetition and open choice lives on the matcher's own stack, so subjects far longer
// than a thread's stack allows in recursion still match.
TEST(RegexTest, LongSubjectsMatchWithoutRecursion) {
  Regex regex;
  RegexMatch match;
  const std::wstring tail(10'000, L'x');
  const std::wstring path = L"%windir%\\" + tail;
  ASSERT_EQ(regex.Parse(L"{.*}%{.+?}%{.*}", true), RegexError::kNone);
  ASSERT_TRUE(regex.Match(path, &match));
  EXPECT_EQ(match.Text(path, 0), L"");
  EXPECT_EQ(match.Text(path, 1), L"windir");
  EXPECT_EQ(match.Text(path, 2), L"\\" + tail);

  const std::wstring long_subject(200'000, L'y');
  ASSERT_EQ(regex.Parse(L"^{.*}$", true), RegexError::kNone);
  ASSERT_TRUE(regex.Match(long_subject, &match));
  EXPECT_EQ(match.groups[0].end, long_subject.size());

  ASSERT_EQ(regex.Parse(L"{(y|z)*?}$", true), RegexError::kNone);
  ASSERT_TRUE(regex.Match(long_subject.substr(0, 50'000), &match));
  EXPECT_EQ(match.groups[0].end, 50'000u);
  EXPECT_FALSE(match.work_limit_reached);
}

}  // namespace
}  // namespace nox
