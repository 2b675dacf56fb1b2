// The ANSI conversion refuses best-fit substitutes: a name the code page lacks must come
// out as '?' and be reported, never as a look-alike that could name another file.
#include <windows.h>

#include <gtest/gtest.h>

#include "sys/codepage.h"

namespace nox::sys {
namespace {

TEST(AnsiCodePageTest, NoBestFitForMissingCharacters) {
  if (::GetACP() != 1252) GTEST_SKIP() << "needs the Western European code page, have " << ::GetACP();
  struct Case {
    std::wstring wide;
    std::string ansi;
    bool lossy;
  };
  const Case cases[] = {
      {L"autorun.inf", "autorun.inf", false},
      {L"caf\xe9", "caf\xe9", false},        // in the code page
      {L"\x0101" L"bc.exe", "?bc.exe", true},  // a-macron would best-fit to 'a'
      {L"\x4e2d.exe", "?.exe", true},
      {L"\x2215x", "?x", true},  // a division slash must not turn into a separator
  };
  for (const Case& c : cases) {
    bool lossy = !c.lossy;
    EXPECT_EQ(WideToAnsi(c.wide, &lossy), c.ansi);
    EXPECT_EQ(lossy, c.lossy);
  }
}

}  // namespace
}  // namespace nox::sys
