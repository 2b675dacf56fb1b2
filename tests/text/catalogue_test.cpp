// The catalogues as built into the program: read from their files, the same keys in every
// language, no Chinese left in the English one, and lookups that follow the chosen language.
#include "text/catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "text/catalogue_file.h"

namespace nox::text {
namespace {

bool HasHanOrFullWidth(const std::wstring& text) {
  for (const wchar_t c : text) {
    if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  }
  return false;
}

// The value slots a text holds, "{1}" to "{9}".
std::set<wchar_t> Slots(const std::wstring& text) {
  std::set<wchar_t> slots;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == L'{' && text[i + 1] >= L'1' && text[i + 1] <= L'9' && text[i + 2] == L'}') slots.insert(text[i + 1]);
  }
  return slots;
}

// Restores the process's language after a test that chooses one.
class ChosenLanguage {
 public:
  explicit ChosenLanguage(sys::Language language) : previous_(CurrentLanguage()) { UseLanguage(language); }
  ~ChosenLanguage() { UseLanguage(previous_); }

 private:
  sys::Language previous_;
};

TEST(CatalogueFileTest, ReadsEntriesAndSkipsEverythingElse) {
  const Catalogue catalogue = ReadCatalogueFile(
      "\xEF\xBB\xBF// a comment \"not\": \"an entry\"\n"
      "var Table = {\n"
      "\"plain\": \"text\",\n"
      "\"escapes\": \"a \\\"quoted\\\" word,\\nnext line \\\\ back\",\r\n"
      "\"spaced\"  :  \"x\"\n"
      "\"utf8\": \"\xE5\x85\x8D\",\n"
      "\"bad escape\": \"\\t\",\n"
      "\"unclosed\": \"abc\n"
      "\"trailing\": \"abc\" junk\n"
      "\"no colon\" \"abc\"\n"
      "};\n");
  const Catalogue expected = {
      {"plain", L"text"},
      {"escapes", L"a \"quoted\" word,\nnext line \\ back"},
      {"spaced", L"x"},
      {"utf8", L"\u514D"},
  };
  EXPECT_EQ(catalogue, expected);
}

TEST(CatalogueTest, EveryLanguageHasTheSameKeysAndNoEmptyText) {
  const Catalogue& chinese = CatalogueOf(sys::Language::kChinese);
  const Catalogue& english = CatalogueOf(sys::Language::kEnglish);
  ASSERT_FALSE(chinese.empty());
  for (const auto& [key, text] : chinese) {
    const auto found = english.find(key);
    ASSERT_NE(found, english.end()) << key;
    EXPECT_FALSE(text.empty()) << key;
    EXPECT_FALSE(found->second.empty()) << key;
    EXPECT_EQ(Slots(text), Slots(found->second)) << key;
  }
  EXPECT_EQ(english.size(), chinese.size());
}

TEST(CatalogueTest, TheEnglishCatalogueHoldsNoChinese) {
  for (const auto& [key, text] : CatalogueOf(sys::Language::kEnglish)) EXPECT_FALSE(HasHanOrFullWidth(text)) << key;
}

TEST(CatalogueTest, LookupsFollowTheChosenLanguage) {
  {
    const ChosenLanguage english(sys::Language::kEnglish);
    EXPECT_EQ(Text("page.start"), L"Start scan");
    EXPECT_EQ(Format("update.packaged", {L"0908214"}),
              L"A new version of the USB cleaner is out; please update it with your package manager. New version: "
              L"0908214");
    EXPECT_EQ(Text("no.such.key"), L"no.such.key");
    // A value that holds a slot of its own stays as it is.
    EXPECT_EQ(Format("notice.found_many", {L"2", L"E: ({1}{2})"}), L"2 threats found on E: ({1}{2})");
  }
  const ChosenLanguage chinese(sys::Language::kChinese);
  EXPECT_EQ(Text("page.start"), L"\u5F00\u59CB\u626B\u63CF");
  EXPECT_EQ(Format("update.packaged", {L"0908214"}),
            L"U\u76D8\u4E13\u6740\u6709\u65B0\u7248\u672C\uFF0C\u8BF7\u7528\u8F6F\u4EF6\u5305\u7BA1\u7406\u5668\u66F4"
            L"\u65B0\u3002\u65B0\u7248\u672C\uFF1A0908214");
}

}  // namespace
}  // namespace nox::text
