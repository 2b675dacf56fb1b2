// Resources of the running executable: the test executable carries two of its own
// (see tests/resources.cmake), a named type and a numbered one.
#include "sys/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sys/last_error.h"
#include "sys/status.h"

namespace nox::sys {
namespace {

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(ResourcesTest, FindsResourcesByNamedAndNumberedType) {
  const struct {
    ResourceType type;
    int id;
    std::string_view content;  // exactly the file's bytes, without an added terminator
  } cases[] = {
      {NamedResourceType(L"TEXTTYPE"), 901, "resource text for the lookup test\n"},
      {NamedResourceType(L"TextType"), 901, "resource text for the lookup test\n"},  // names ignore case
      {NumberedResourceType(23), 902, "<html><body>page</body></html>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(AsText(FindResourceBytes(c.type, c.id)), c.content) << c.id;
}

TEST(ResourcesTest, FindsNamedResourcesWithoutRegardToCase) {
  for (const wchar_t* name : {L"PAGE.HTM", L"page.htm"}) {
    EXPECT_EQ(AsText(FindResourceBytes(NumberedResourceType(23), name)), "<html><body>page</body></html>\n");
  }
  // A name is not a number, nor a number a name.
  EXPECT_TRUE(FindResourceBytes(NumberedResourceType(23), L"902").empty());
  EXPECT_TRUE(FindResourceBytes(NumberedResourceType(23), L"MAIN.HTM").empty());
  EXPECT_EQ(LastError(), win32_error::kResourceNameNotFound);
}

TEST(ResourcesTest, MissingTypeAndMissingIdAreTold) {
  const struct {
    ResourceType type;
    int id;
    std::uint32_t error;
  } cases[] = {
      {NamedResourceType(L"NOSUCHTYPE"), 901, win32_error::kResourceTypeNotFound},
      {NumberedResourceType(24), 902, win32_error::kResourceTypeNotFound},
      {NamedResourceType(L"TEXTTYPE"), 902, win32_error::kResourceNameNotFound},
      {NumberedResourceType(23), 901, win32_error::kResourceNameNotFound},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_TRUE(FindResourceBytes(c.type, c.id).empty()) << c.id;
    EXPECT_EQ(LastError(), c.error) << c.id;
  }
}

}  // namespace
}  // namespace nox::sys
