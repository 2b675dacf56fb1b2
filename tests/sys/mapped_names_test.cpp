// The mapped form of names Windows forbids, and how the log and the report print it.
#include "sys/mapped_names.h"

#include <gtest/gtest.h>

namespace nox {
namespace {

TEST(MappedNamesTest, OnlyControlCharactersAndTheNineOthersAreMapped) {
  for (std::uint32_t c = 0; c < 0x80; ++c) {
    const bool forbidden = (c >= 1 && c < 0x20) || std::wstring_view(L"<>:\"|?*\\").find(static_cast<wchar_t>(c)) != std::wstring_view::npos;
    EXPECT_EQ(NeedsNameMapping(c), forbidden) << c;
    EXPECT_EQ(IsMappedNameChar(kMappedNameBase + c), forbidden) << c;
  }
  EXPECT_FALSE(IsMappedNameChar(L':'));
  EXPECT_FALSE(IsMappedNameChar(kMappedNameBase));
  EXPECT_FALSE(IsMappedNameChar(kMappedNameBase + L'/'));
  EXPECT_FALSE(IsMappedNameChar(kMappedNameBase + 0x80 + L':'));
}

TEST(MappedNamesTest, ReadablePathsShowTheCharacterFound) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"E:\\a\xF03A" L"b.txt", L"E:\\a:b.txt"},
      {L"E:\\what\xF03F\\\xF03C\xF03E\xF022\xF07C\xF02A", L"E:\\what?\\<>\"|*"},
      // A backslash would read as a separator, a control character would act on a terminal.
      {L"E:\\a\xF05C" L"b", L"E:\\a\\x5cb"},
      {L"E:\\c\xF001\xF00A\xF01B\xF01F", L"E:\\c\\x01\\x0a\\x1b\\x1f"},
      // Ordinary names, and private-use characters that map nothing, stand as they are.
      {L"\\\\?\\E:\\caf\u00e9\\x.exe", L"\\\\?\\E:\\caf\u00e9\\x.exe"},
      {L"E:\\\xF041\xF000\xF02F\xF0BA", L"E:\\\xF041\xF000\xF02F\xF0BA"},
  };
  for (const auto& [path, readable] : cases) EXPECT_EQ(ReadablePath(path), readable);
}

}  // namespace
}  // namespace nox
