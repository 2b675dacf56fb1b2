// Text from outside as the program prints it: every character a terminal would act on, or that
// the conversion to the code page cannot take, is written out as an escape.
#include "app/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace nox::app {
namespace {

std::wstring Units(std::initializer_list<unsigned> units) {
  std::wstring text;
  for (unsigned u : units) text += static_cast<wchar_t>(u);
  return text;
}

TEST(TerminalTextTest, ControlCharactersAreWrittenAsEscapes) {
  const struct {
    std::wstring text;
    std::wstring shown;
  } cases[] = {
      // Printable text, also beyond ASCII, is left as it is.
      {L"E:\\docs\\report.doc", L"E:\\docs\\report.doc"},
      {L"E:\\caf\u00e9\u00a0\u6587\u4ef6.txt", L"E:\\caf\u00e9\u00a0\u6587\u4ef6.txt"},
      {L"", L""},
      // A colour change, a window title ended by BEL, and a screen clear.
      {L"E:\\\x1b[31mred\x1b]0;title\x07" L"x", L"E:\\\\x1b[31mred\\x1b]0;title\\x07x"},
      {L"\x1b[2J\x1b[H", L"\\x1b[2J\\x1b[H"},
      // Line ends, tab, NUL and the other C0 controls.
      {L"a\t" L"b\n" L"c\r" L"d", L"a\\x09b\\x0ac\\x0dd"},
      {std::wstring(L"a\0b", 3), L"a\\x00b"},
      {Units({0x01, 0x1f, 0x20}), L"\\x01\\x1f "},
      // DEL, and the C1 controls (CSI among them) that some terminals act on by themselves.
      {Units({0x7e, 0x7f, 0x80, 0x85, 0x9b, 0x9f, 0xa0}), L"~\\x7f\\x80\\x85\\x9b\\x9f\u00a0"},
      // Surrogates that are no half of a pair.
      {Units({'a', 0xdc80, 'b'}), L"a\\udc80b"},
      {Units({'a', 0xd800}), L"a\\ud800"},
      {Units({0xdc00, 0xd800, 'x'}), L"\\udc00\\ud800x"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << testing::PrintToString(c.text);
}

TEST(TerminalTextTest, SurrogatePairsStandForOneCharacterOnlyInUtf16) {
  const std::wstring pair = Units({0xd83d, 0xde00});
  if constexpr (sizeof(wchar_t) == 2) {
    EXPECT_EQ(TerminalText(pair), pair);
  } else {
    // In 32-bit wide text each is a lone surrogate, which no code page conversion takes; and
    // code points beyond Unicode's are none either.
    EXPECT_EQ(TerminalText(pair), L"\\ud83d\\ude00");
    EXPECT_EQ(TerminalText(Units({0x1f600})), Units({0x1f600}));
    EXPECT_EQ(TerminalText(Units({0x110000})), L"\\U00110000");
  }
}

}  // namespace
}  // namespace nox::app
