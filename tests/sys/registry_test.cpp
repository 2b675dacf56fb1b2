// The registry as the program sees it, on both platforms: the SQLite store on Linux and the
// real registry under Wine. Every test works under its own key below
// HKCU\Software\NoxwatchTests and removes it afterwards.
#include "sys/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sys/fault.h"
#include "sys/last_error.h"

namespace nox::sys {
namespace {

constexpr RegistryRoot kRoot = RegistryRoot::kCurrentUser;
const std::wstring kTestsKey = L"Software\\NoxwatchTests";

// Deletes a key and everything below it, deepest first.
void DeleteTree(const std::wstring& path) {
  RegistryKey key;
  // A key that cannot be opened ends this branch quietly, so cleaning up after a test that already
  // deleted its keys is no error.
  if (Failed(RegistryKey::Open(kRoot, path, false, &key))) return;
  // The names are gathered in full before anything is deleted, so the listing is not disturbed by
  // its own deletions.
  std::vector<std::wstring> children;
  static_cast<void>(key.ListSubkeyNames(&children));
  // Gives up the handle before the children and then the key itself are deleted.
  key = RegistryKey();
  for (const std::wstring& child : children) DeleteTree(path + L"\\" + child);
  // A key with subkeys is refused, so this works only after the loop above has removed the
  // children. The result is dropped because cleanup is best effort.
  static_cast<void>(DeleteRegistryKey(kRoot, path));
}

// Takes a copy to sort, for comparing listings whose order the tests do not rely on.
std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test a fresh key of its own, held open in key_ for writing, and removes the whole
// branch afterwards. Tests reach keys below it through Sub, so nothing they create is left outside
// the branch that TearDown deletes.
class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::random_device random;
    // The random number keeps apart runs of the same test, including those going on at the same
    // time or left over from a run that was cut short.
    const std::string name = std::string(info->name()) + "_" + std::to_string(random());
    // Widening char by char is enough here, since the name is made of a plain ASCII test name, an
    // underscore and digits.
    base_ = kTestsKey + L"\\" + std::wstring(name.begin(), name.end());
    ASSERT_EQ(RegistryKey::Create(kRoot, base_, &key_), kOk);
  }
  void TearDown() override {
    // Closes the fixture's own handle first, so that it does not hold open the key about to be
    // deleted.
    key_ = RegistryKey();
    DeleteTree(base_);
    static_cast<void>(DeleteRegistryKey(kRoot, kTestsKey));  // only succeeds once no other test uses it
  }
  // Builds the full path below kRoot, which is what Open, Create and DeleteRegistryKey take; they
  // do not work relative to key_.
  std::wstring Sub(const std::wstring& name) const { return base_ + L"\\" + name; }

  std::wstring base_;
  RegistryKey key_;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytesAcrossReopening) {
  // The data covers what a store could easily lose: zero bytes inside a binary value, a value with
  // no bytes at all, the inner terminators of a multi-string, and data under the type kRegNone.
  const struct {
    const wchar_t* name;
    RegistryValue value;
  } cases[] = {
      {L"sz", {kRegSz, EncodeRegistryString(L"E:\\autorun.inf")}},
      {L"expand", {kRegExpandSz, EncodeRegistryString(L"%SystemRoot%\\x")}},
      {L"binary", {kRegBinary, {0x00, 0xFF, 0x10, 0x00, 0x7F}}},
      {L"empty binary", {kRegBinary, {}}},
      {L"dword", {kRegDword, {0x44, 0x33, 0x22, 0x11}}},
      {L"qword", {kRegQword, {1, 2, 3, 4, 5, 6, 7, 8}}},
      {L"multi", {kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}}},
      {L"none", {kRegNone, {9}}},
  };
  for (const auto& c : cases) ASSERT_EQ(key_.SetValue(c.name, c.value.type, c.value.data), kOk) << c.name;

  // Reads through a second handle, so the values have to come from the store and not from anything
  // kept with the handle that wrote them.
  RegistryKey again;
  ASSERT_EQ(RegistryKey::Open(kRoot, base_, false, &again), kOk);
  for (const auto& c : cases) {
    RegistryValue read;
    ASSERT_EQ(again.QueryValue(c.name, &read), kOk) << c.name;
    EXPECT_EQ(read.type, c.value.type) << c.name;
    EXPECT_EQ(read.data, c.value.data) << c.name;
  }
}

TEST_F(RegistryTest, NamesIgnoreCaseButKeepTheirSpelling) {
  RegistryKey inner;
  // Neither Outer nor Inner exists yet; one Create makes both levels.
  ASSERT_EQ(RegistryKey::Create(kRoot, Sub(L"Outer\\Inner"), &inner), kOk);
  ASSERT_EQ(inner.SetDword(L"WriteProtect", 1), kOk);

  RegistryKey same;
  ASSERT_EQ(RegistryKey::Open(kRoot, Sub(L"OUTER\\inner"), false, &same), kOk);
  std::uint32_t number = 0;
  ASSERT_EQ(same.QueryDword(L"writeprotect", &number), kOk);
  EXPECT_EQ(number, 1u);

  // Creating the same key in another case opens it rather than adding a second one.
  RegistryKey again;
  ASSERT_EQ(RegistryKey::Create(kRoot, Sub(L"outer\\INNER"), &again), kOk);
  ASSERT_EQ(again.SetDword(L"WRITEPROTECT", 2), kOk);
  // This handle was opened before the second write and still sees it, because both handles stand
  // for the same key.
  ASSERT_EQ(same.QueryDword(L"WriteProtect", &number), kOk);
  EXPECT_EQ(number, 2u);

  std::vector<std::wstring> names;
  ASSERT_EQ(key_.ListSubkeyNames(&names), kOk);
  // Exactly one name, in the spelling of the first Create, although the key has since been opened
  // and created in other cases.
  EXPECT_EQ(names, std::vector<std::wstring>{L"Outer"});
  RegistryKey outer;
  ASSERT_EQ(RegistryKey::Open(kRoot, Sub(L"outer"), false, &outer), kOk);
  ASSERT_EQ(outer.ListSubkeyNames(&names), kOk);
  EXPECT_EQ(names, std::vector<std::wstring>{L"Inner"});
  // Writing as WRITEPROTECT replaced the number but kept the name as first written.
  ASSERT_EQ(inner.ListValueNames(&names), kOk);
  EXPECT_EQ(names, std::vector<std::wstring>{L"WriteProtect"});
}

TEST_F(RegistryTest, ListsValuesAndTheDefaultValueHasTheEmptyName) {
  ASSERT_EQ(key_.SetString(L"", L"default"), kOk);
  ASSERT_EQ(key_.SetString(L"Type", L"1"), kOk);
  ASSERT_EQ(key_.SetDword(L"Count", 3), kOk);
  std::wstring text;
  ASSERT_EQ(key_.QueryString(L"", &text), kOk);
  EXPECT_EQ(text, L"default");

  std::vector<std::wstring> names;
  ASSERT_EQ(key_.ListValueNames(&names), kOk);
  EXPECT_EQ(Sorted(names), (std::vector<std::wstring>{L"", L"Count", L"Type"}));

  // Deleting ignores case as well: the value was stored as Type.
  ASSERT_EQ(key_.DeleteValue(L"type"), kOk);
  ASSERT_EQ(key_.ListValueNames(&names), kOk);
  EXPECT_EQ(Sorted(names), (std::vector<std::wstring>{L"", L"Count"}));
}

TEST_F(RegistryTest, MissingKeysAndValuesAreFileNotFound) {
  const Status not_found = StatusFromWin32(win32_error::kFileNotFound);
  RegistryKey key;
  EXPECT_EQ(RegistryKey::Open(kRoot, Sub(L"absent"), false, &key), not_found);
  // A failed Open leaves the key object closed.
  EXPECT_FALSE(key.IsOpen());
  // A missing parent gives the same status as a missing key, and asking for write access does not
  // create anything.
  EXPECT_EQ(RegistryKey::Open(kRoot, Sub(L"absent\\deeper"), true, &key), not_found);

  RegistryValue value;
  EXPECT_EQ(key_.QueryValue(L"absent", &value), not_found);
  std::wstring text;
  EXPECT_EQ(key_.QueryString(L"absent", &text), not_found);
  EXPECT_EQ(key_.DeleteValue(L"absent"), not_found);
  EXPECT_EQ(DeleteRegistryKey(kRoot, Sub(L"absent")), not_found);
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesWrites) {
  ASSERT_EQ(key_.SetString(L"Name", L"kept"), kOk);
  // The third argument false opens the key for reading only, even though key_ holds the same key
  // open for writing.
  RegistryKey reader;
  ASSERT_EQ(RegistryKey::Open(kRoot, base_, false, &reader), kOk);
  const Status denied = StatusFromWin32(win32_error::kAccessDenied);
  EXPECT_EQ(reader.SetString(L"Name", L"changed"), denied);
  EXPECT_EQ(reader.SetDword(L"Other", 1), denied);
  EXPECT_EQ(reader.DeleteValue(L"Name"), denied);

  // Besides returning the right status, the refused calls must not have changed or removed the
  // value.
  std::wstring text;
  ASSERT_EQ(reader.QueryString(L"Name", &text), kOk);
  EXPECT_EQ(text, L"kept");
}

TEST_F(RegistryTest, TypedReadsRefuseOtherTypes) {
  ASSERT_EQ(key_.SetDword(L"Number", 7), kOk);
  // These bytes would decode to a proper string, the letter a and its terminator, so only the type
  // can be the reason for refusing them.
  ASSERT_EQ(key_.SetValue(L"Blob", kRegBinary, {'a', 0, 0, 0}), kOk);
  ASSERT_EQ(key_.SetString(L"Text", L"7"), kOk);
  // The type is right here but two bytes are too few for a 32-bit number; the read must fail
  // instead of returning a partly filled value.
  ASSERT_EQ(key_.SetValue(L"Short", kRegDword, {1, 2}), kOk);

  std::wstring text;
  EXPECT_TRUE(Failed(key_.QueryString(L"Number", &text)));
  EXPECT_TRUE(Failed(key_.QueryString(L"Blob", &text)));
  std::uint32_t number = 0;
  EXPECT_TRUE(Failed(key_.QueryDword(L"Text", &number)));
  EXPECT_TRUE(Failed(key_.QueryDword(L"Short", &number)));
}

TEST_F(RegistryTest, StringsReadUpToTheirFirstTerminator) {
  // As UTF-16LE units this is a, b, zero, c, zero. Reading stops at the first zero unit, so c is
  // dropped from the string though it is part of the stored data.
  ASSERT_EQ(key_.SetValue(L"Two", kRegSz, {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0}), kOk);
  // Stored strings need not end in a terminator; the end of the data then ends the text.
  ASSERT_EQ(key_.SetValue(L"Unterminated", kRegExpandSz, {'x', 0, 'y', 0}), kOk);
  std::wstring text;
  ASSERT_EQ(key_.QueryString(L"Two", &text), kOk);
  EXPECT_EQ(text, L"ab");
  ASSERT_EQ(key_.QueryString(L"Unterminated", &text), kOk);
  EXPECT_EQ(text, L"xy");

  // The optional third argument picks the type. The raw read below shows that SetString stores the
  // terminator along with the text.
  ASSERT_EQ(key_.SetString(L"Path", L"C:\\Program Files\\x.exe", kRegExpandSz), kOk);
  RegistryValue value;
  ASSERT_EQ(key_.QueryValue(L"Path", &value), kOk);
  EXPECT_EQ(value.type, kRegExpandSz);
  EXPECT_EQ(value.data, EncodeRegistryString(L"C:\\Program Files\\x.exe"));
}

TEST_F(RegistryTest, DeletesOnlyKeysWithoutSubkeys) {
  RegistryKey child;
  ASSERT_EQ(RegistryKey::Create(kRoot, Sub(L"Parent\\Child"), &child), kOk);
  ASSERT_EQ(child.SetDword(L"v", 1), kOk);
  child = RegistryKey();

  // A key that still has a subkey is refused as a whole, and the probe below checks that the child
  // survived the attempt. Callers have to delete from the deepest key upwards.
  EXPECT_EQ(DeleteRegistryKey(kRoot, Sub(L"Parent")), StatusFromWin32(win32_error::kAccessDenied));
  RegistryKey probe;
  // The probe keeps the child open while it is deleted below; an open handle does not stop a
  // deletion.
  EXPECT_EQ(RegistryKey::Open(kRoot, Sub(L"Parent\\Child"), false, &probe), kOk);

  ASSERT_EQ(DeleteRegistryKey(kRoot, Sub(L"parent\\CHILD")), kOk);
  ASSERT_EQ(DeleteRegistryKey(kRoot, Sub(L"Parent")), kOk);
  EXPECT_EQ(RegistryKey::Open(kRoot, Sub(L"Parent"), false, &probe), StatusFromWin32(win32_error::kFileNotFound));
}

TEST_F(RegistryTest, KeyDeletedWhileOpenStaysDeleted) {
  RegistryKey doomed;
  ASSERT_EQ(RegistryKey::Create(kRoot, Sub(L"Doomed"), &doomed), kOk);
  ASSERT_EQ(doomed.SetDword(L"v", 1), kOk);
  ASSERT_EQ(DeleteRegistryKey(kRoot, Sub(L"Doomed")), kOk);

  // A new key of the same name is another key: the old handle must not reach it.
  RegistryKey successor;
  // A handle that merely remembered its path would now reach this new key.
  ASSERT_EQ(RegistryKey::Create(kRoot, Sub(L"Doomed"), &successor), kOk);
  RegistryValue value;
  EXPECT_TRUE(Failed(doomed.QueryValue(L"v", &value)));
  // This write would show up as w in the new key's listing if the old handle still led there by
  // name, which is why that listing must be empty.
  EXPECT_TRUE(Failed(doomed.SetDword(L"w", 2)));
  std::vector<std::wstring> names;
  ASSERT_EQ(successor.ListValueNames(&names), kOk);
  EXPECT_TRUE(names.empty());
}

TEST_F(RegistryTest, FaultSeamFailsTheChosenCall) {
  {
    // The second argument counts calls from one and the third says whether the fault goes on after
    // that. With 2 and false, the first open works, the second fails with the given error and the
    // third works again.
    ScopedFault fault(FaultOp::kRegistryOpen, 2, false, win32_error::kAccessDenied);
    RegistryKey first, second, third;
    EXPECT_EQ(RegistryKey::Open(kRoot, base_, false, &first), kOk);
    EXPECT_EQ(RegistryKey::Open(kRoot, base_, false, &second), StatusFromWin32(win32_error::kAccessDenied));
    EXPECT_EQ(LastError(), win32_error::kAccessDenied);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(RegistryKey::Open(kRoot, base_, false, &third), kOk);
  }
  ASSERT_EQ(key_.SetDword(L"v", 1), kOk);
  {
    // With true the fault stays on, so the second write fails like the first.
    ScopedFault fault(FaultOp::kRegistryWrite, 1, true, win32_error::kDiskFull);
    EXPECT_TRUE(Failed(key_.SetDword(L"v", 2)));
    EXPECT_TRUE(Failed(key_.SetDword(L"v", 3)));
  }
  {
    ScopedFault fault(FaultOp::kRegistryDelete, 1, false, win32_error::kAccessDenied);
    EXPECT_TRUE(Failed(key_.DeleteValue(L"v")));
  }
  {
    ScopedFault fault(FaultOp::kRegistryRead, 1, false, win32_error::kFileNotFound);
    std::uint32_t number = 0;
    EXPECT_TRUE(Failed(key_.QueryDword(L"v", &number)));
  }
  // With the faults out of scope, the value is still the 1 written before them: the failed writes
  // and the failed deletion had no effect.
  std::uint32_t number = 0;
  ASSERT_EQ(key_.QueryDword(L"v", &number), kOk);
  EXPECT_EQ(number, 1u);
}

TEST(RegistryStringTest, EncodesAsUtf16LittleEndianWithTerminator) {
  // The last case lies outside the 16-bit range and needs a surrogate pair. 0x1F600 less 0x10000
  // is 0xF600, giving 0xD83D and 0xDE00, stored low byte first. The zero byte in 0xDE00 must not
  // be taken for the terminator, which is a whole zero unit.
  const struct {
    std::wstring text;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {L"", {0, 0}},
      {L"A", {'A', 0, 0, 0}},
      {L"\x4E2D", {0x2D, 0x4E, 0, 0}},
      {L"\U0001F600", {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeRegistryString(c.text), c.bytes);
    EXPECT_EQ(DecodeRegistryString(c.bytes), c.text);
  }
}

TEST(RegistryStringTest, DecodesGarbageSafely) {
  // Registry data can have any length, so decoding must neither read past an odd last byte nor
  // count on finding a terminator.
  const struct {
    std::vector<std::uint8_t> bytes;
    std::wstring text;
  } cases[] = {
      {{}, L""},
      {{'a'}, L""},                       // a lone odd byte
      {{'a', 0, 'b'}, L"a"},              // odd trailing byte ignored
      {{'a', 0, 0, 0, 'b', 0}, L"a"},     // stops at the first zero
      {{'a', 0, 'b', 0}, L"ab"},          // no terminator
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeRegistryString(c.bytes), c.text);
}

}  // namespace
}  // namespace nox::sys
