// The program's own file and the temporary folder, as drive paths both builds can use.
#include "sys/system_paths.h"

#include <gtest/gtest.h>

#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox::sys {
namespace {

TEST(SystemPathsTest, ProgramAndTempFolderExist) {
  std::wstring program;
  ASSERT_EQ(GetProgramPath(&program), kOk);
  EXPECT_NE(DriveLetterOf(program), 0);
  const std::uint32_t attributes = GetAttributes(program);
  ASSERT_NE(attributes, kInvalidAttributes);
  EXPECT_EQ(attributes & kAttrDirectory, 0u);

  std::wstring temp;
  ASSERT_EQ(GetTempFolder(&temp), kOk);
  EXPECT_TRUE(IsDirectoryPath(temp));
}

}  // namespace
}  // namespace nox::sys
