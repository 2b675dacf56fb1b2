// The command line of the commands without the window: which command a start names, and the
// arguments that belong to it, never those of "/report" and "/to".
#include "app/command_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nox::app {
namespace {

TEST(CommandArguments, ACommandsArgumentsRunToTheNextSwitch) {
  struct Case {
    std::vector<std::wstring> arguments;
    bool restore;
    std::vector<std::wstring> ids;
  };
  const Case kCases[] = {
      {{L"noxwatch"}, false, {}},
      {{L"/restore"}, false, {}},  // the program's own name is never a switch
      {{L"noxwatch", L"/restore"}, true, {}},
      {{L"noxwatch", L"/Restore", L"a"}, false, {}},
      {{L"noxwatch", L"/restore", L"a", L"b c"}, true, {L"a", L"b c"}},
      {{L"noxwatch", L"/restore", L"a", L"/to", L"folder", L"b"}, true, {L"a"}},
      {{L"noxwatch", L"/restore", L"all", L"/report", L"r.json"}, true, {L"all"}},
      // A path after "/report" or "/to" is never the command, nor one of its arguments.
      {{L"noxwatch", L"/report", L"/restore"}, false, {}},
      {{L"noxwatch", L"/to", L"/restore", L"/restore", L"x"}, true, {L"x"}},
      {{L"noxwatch", L"stray", L"/restore", L"/s", L"x"}, true, {}},
  };
  for (const Case& c : kCases) {
    std::wstring line;
    for (const std::wstring& a : c.arguments) line += a + L" ";
    EXPECT_EQ(HasCommandSwitch(c.arguments, L"/restore"), c.restore) << std::string(line.begin(), line.end());
    EXPECT_EQ(ArgumentsOf(c.arguments, L"/restore"), c.ids) << std::string(line.begin(), line.end());
  }
}

TEST(CommandArguments, APathSwitchWithoutItsPathIsAnError) {
  std::wstring path = L"left over";
  EXPECT_TRUE(ResolvedPathAfter({L"noxwatch", L"/restore"}, L"/to", &path));
  EXPECT_EQ(path, L"");
  EXPECT_FALSE(ResolvedPathAfter({L"noxwatch", L"/restore", L"/to"}, L"/to", &path));
}

}  // namespace
}  // namespace nox::app
