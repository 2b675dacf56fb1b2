// The rescue tool's folder lookup against the real registry: well-formed image paths and every
// malformed value another product or a user could leave in the service entry.
#include "repair/rescue_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/registry.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

using sys::RegistryKey;
using sys::RegistryRoot;

// The encoded text ends in a two-byte terminator, so cutting two bytes yields a value stored
// without one. Registry strings need not be terminated, and a reader has to cope with both forms.
std::vector<std::uint8_t> Utf16(const std::wstring& text, bool terminated) {
  std::vector<std::uint8_t> data = sys::EncodeRegistryString(text);
  if (!terminated) data.resize(data.size() - 2);
  return data;
}

// Creates the service entry for one test and removes it afterwards.
class RescueToolTest : public testing::Test {
 protected:
  // Results are dropped because a test may end with no entry at all. The entry must be gone
  // afterwards, since MissingKeyOrValueMeansNoTool starts by expecting no key.
  void TearDown() override {
    RegistryKey key;
    if (Succeeded(RegistryKey::Open(RegistryRoot::kLocalMachine, kRescueServiceKey, true, &key))) {
      static_cast<void>(key.DeleteValue(kRescueImagePathValue));
    }
    // Lets go of the opened key before deleting it: Windows keeps a deleted key until its last
    // handle is closed.
    key = RegistryKey();
    static_cast<void>(sys::DeleteRegistryKey(RegistryRoot::kLocalMachine, kRescueServiceKey));
  }

  // Calling this again in a loop reopens the same key and replaces the value, so each case sees
  // only its own data. A failed ASSERT leaves this helper, not the calling test.
  void Register(std::uint32_t type, const std::vector<std::uint8_t>& data) {
    RegistryKey key;
    ASSERT_TRUE(Succeeded(RegistryKey::Create(RegistryRoot::kLocalMachine, kRescueServiceKey, &key)));
    ASSERT_TRUE(Succeeded(key.SetValue(kRescueImagePathValue, type, data)));
  }
};

TEST_F(RescueToolTest, FolderIsTheImagePathWithoutItsLastComponent) {
  struct Case {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    const wchar_t* folder;
  };
  // Twenty characters and the terminator make 42 bytes; the extra one makes 43, which is no whole
  // number of UTF-16 units.
  std::vector<std::uint8_t> odd = Utf16(L"D:\\Tools\\TarnSvc.exe", true);
  odd.push_back(0x41);
  // A drive root keeps its backslash (C:\), while other folders lose theirs. A quoted path gives
  // up its opening quote, and what follows the program name is dropped with it.
  const Case cases[] = {
      {sys::kRegSz, Utf16(L"C:\\Program Files\\Vardenic\\QELD\\TarnSvc.exe", true), L"C:\\Program Files\\Vardenic\\QELD"},
      {sys::kRegExpandSz, Utf16(L"C:\\Tools\\TarnSvc.exe", true), L"C:\\Tools"},
      {sys::kRegSz, Utf16(L"C:\\TarnSvc.exe", true), L"C:\\"},
      {sys::kRegSz, Utf16(L"\"C:\\Program Files\\Vardenic\\TarnSvc.exe\" -service", true), L"C:\\Program Files\\Vardenic"},
      {sys::kRegSz, Utf16(L"C:\\Tools\\TarnSvc.exe", false), L"C:\\Tools"},  // no terminator stored
      {sys::kRegSz, odd, L"D:\\Tools"},  // a stray odd byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "expected folder of " << c.data.size() << " bytes");
    Register(c.type, c.data);
    // Stale text in the output shows that the lookup replaces it rather than appending.
    std::wstring folder = L"junk";
    ASSERT_TRUE(Succeeded(FindRescueToolFolder(&folder)));
    EXPECT_EQ(folder, c.folder);
  }
}

TEST_F(RescueToolTest, UnusableValuesMeanNoTool) {
  struct Case {
    const char* what;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  };
  // The binary case holds a path that is accepted as a string, so the type alone rules it out.
  // Empty text still stores a two-byte terminator, whereas empty data stores nothing. The long
  // path has 3 + 254 + 6 = 263 characters, 528 bytes with its terminator.
  const Case cases[] = {
      {"no backslash", sys::kRegSz, Utf16(L"TarnSvc.exe", true)},
      {"empty text", sys::kRegSz, Utf16(L"", true)},
      {"empty data", sys::kRegSz, {}},
      {"only a leading backslash", sys::kRegSz, Utf16(L"\\TarnSvc.exe", true)},
      {"a number", sys::kRegDword, {0x5C, 0x00, 0x41, 0x00}},
      {"binary text", sys::kRegBinary, Utf16(L"C:\\Tools\\TarnSvc.exe", true)},
      {"over 512 bytes", sys::kRegSz, Utf16(L"C:\\" + std::wstring(254, L'x') + L"\\a.exe", true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Register(c.type, c.data);
    std::wstring folder = L"junk";
    EXPECT_TRUE(Failed(FindRescueToolFolder(&folder)));
    // A failed lookup must also clear the output, so no caller can go on with an old folder.
    EXPECT_EQ(folder, L"");
  }
}

TEST_F(RescueToolTest, ImagePathOfExactlyFiveHundredTwelveBytesIsAccepted) {
  // 255 characters and the terminator.
  const std::wstring image = L"C:\\" + std::wstring(246, L'x') + L"\\a.exe";
  // 3 + 246 + 6 characters; with the terminator, 256 units of two bytes are exactly 512.
  ASSERT_EQ(image.size(), 255u);
  Register(sys::kRegSz, Utf16(image, true));
  std::wstring folder;
  ASSERT_TRUE(Succeeded(FindRescueToolFolder(&folder)));
  // The first 249 characters are the drive prefix and the 246 x's, without the backslash before
  // a.exe.
  EXPECT_EQ(folder, image.substr(0, 249));
}

TEST_F(RescueToolTest, MissingKeyOrValueMeansNoTool) {
  std::wstring folder = L"junk";
  EXPECT_TRUE(Failed(FindRescueToolFolder(&folder)));
  EXPECT_EQ(folder, L"");

  // Now the key exists but holds only an unrelated value, so the lookup gets past opening the key
  // and fails on the value.
  RegistryKey key;
  ASSERT_TRUE(Succeeded(RegistryKey::Create(RegistryRoot::kLocalMachine, kRescueServiceKey, &key)));
  ASSERT_TRUE(Succeeded(key.SetString(L"DisplayName", L"rescue")));
  folder = L"junk";
  EXPECT_TRUE(Failed(FindRescueToolFolder(&folder)));
  EXPECT_EQ(folder, L"");
  // TearDown deletes only the image path value, so this one is removed here.
  static_cast<void>(key.DeleteValue(L"DisplayName"));
}

// The service entry of the rescue tool, removed after each test.
class LogFolderTest : public testing::Test {
 protected:
  void TearDown() override {
    sys::RegistryKey key;
    if (Succeeded(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kRescueServiceKey, true, &key))) {
      static_cast<void>(key.DeleteValue(kRescueImagePathValue));
    }
    key = sys::RegistryKey();
    static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, kRescueServiceKey));
  }
};

// The fallback has to be checked first, while no service entry exists; the entry made afterwards
// then takes precedence over the program's folder.
TEST_F(LogFolderTest, RescueToolFolderElseProgramFolder) {
  std::wstring program;
  ASSERT_TRUE(Succeeded(sys::GetProgramPath(&program)));
  std::wstring folder;
  ASSERT_TRUE(Succeeded(FindLogFolder(&folder)));
  // The right side runs through the last backslash: C:\t\a.exe gives C:\t\, so the folder itself
  // must come back as C:\t.
  EXPECT_EQ(folder + L'\\', program.substr(0, program.rfind(L'\\') + 1));

  sys::RegistryKey key;
  ASSERT_TRUE(Succeeded(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kRescueServiceKey, &key)));
  ASSERT_TRUE(Succeeded(key.SetString(kRescueImagePathValue, L"C:\\Vardenic\\QELD\\TarnSvc.exe")));
  ASSERT_TRUE(Succeeded(FindLogFolder(&folder)));
  EXPECT_EQ(folder, L"C:\\Vardenic\\QELD");
}

}  // namespace
}  // namespace nox
