// The write-protection switch against the real registry (the SQLite store on Linux, Wine's
// registry on Windows). Each test starts without either key or the system's own rule and
// removes them afterwards, so that no scan elsewhere in the suite finds its drives
// write-protected.
#include "settings/usb_write_protection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "settings/write_protect_store.h"
#include "sys/os_class.h"
#include "sys/registry.h"
#include "sys/removable_read_only_rule.h"

namespace nox {
namespace {

// Checks how IsUsbReadOnly and ApplyUsbReadOnly treat two registry values, WriteProtect and
// Deny_Write, for each class of Windows. The class is passed as an argument, so one machine can
// test them all. SetValue and GetValue reach the registry directly, which keeps the expected state
// independent of the functions under test.
const std::wstring kStoragePolicies = L"SYSTEM\\CurrentControlSet\\Control\\StorageDevicePolicies";
const std::wstring kRemovablePolicy =
    L"SOFTWARE\\Policies\\Microsoft\\Windows\\RemovableStorageDevices\\{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr auto kMachine = sys::RegistryRoot::kLocalMachine;

// Tries both value names on either key and ignores the one that is not there. A missing key is no
// error, so this can run before anything was created.
void RemoveKey(const std::wstring& subkey) {
  sys::RegistryKey key;
  if (Failed(sys::RegistryKey::Open(kMachine, subkey, true, &key))) return;
  static_cast<void>(key.DeleteValue(L"WriteProtect"));
  static_cast<void>(key.DeleteValue(L"Deny_Write"));
  key = sys::RegistryKey();
  static_cast<void>(sys::DeleteRegistryKey(kMachine, subkey));
}

void SetValue(const std::wstring& subkey, const wchar_t* name, std::uint32_t value) {
  sys::RegistryKey key;
  ASSERT_EQ(sys::RegistryKey::Create(kMachine, subkey, &key), kOk);
  ASSERT_EQ(key.SetDword(name, value), kOk);
}

// Gives nullopt for a missing key or value, so a test can tell "absent" from a stored 0. It opens
// the key and never creates it, as looking must not change what is checked next.
std::optional<std::uint32_t> GetValue(const std::wstring& subkey, const wchar_t* name) {
  sys::RegistryKey key;
  std::uint32_t value = 0;
  if (Failed(sys::RegistryKey::Open(kMachine, subkey, false, &key)) || Failed(key.QueryDword(name, &value))) {
    return std::nullopt;
  }
  return value;
}

class UsbWriteProtectionTest : public testing::Test {
 protected:
  void SetUp() override { TearDown(); }
  void TearDown() override {
    static_cast<void>(sys::SetRemovableReadOnlyRule(false));
    RemoveKey(kStoragePolicies);
    RemoveKey(kRemovablePolicy);
  }
};

TEST_F(UsbWriteProtectionTest, TheWindowsVersionDecidesWhichValuesCount) {
  struct Case {
    int os_class;
    std::optional<std::uint32_t> write_protect;
    std::optional<std::uint32_t> deny_write;
    bool expected;
  };
  const Case cases[] = {
      // The policy key is missing: it is created with 0, and the fallback still decides.
      {sys::kOsWindows6, 1, std::nullopt, true},
      {sys::kOsWindows6, 0, 1, true},              // the policy decides when it is 1
      {sys::kOsWindows6, 0, 0, false},
      {sys::kOsWindowsXp, 0, 1, false},            // XP knows no policy
      {sys::kOsWindowsXp, 1, std::nullopt, true},
      {sys::kOsWindowsXp, 2, std::nullopt, false}, // only 1 means protected
      {sys::kOsOther, 1, 1, true},
  };
  for (const Case& c : cases) {
    TearDown();
    if (c.write_protect) SetValue(kStoragePolicies, L"WriteProtect", *c.write_protect);
    if (c.deny_write) SetValue(kRemovablePolicy, L"Deny_Write", *c.deny_write);
    EXPECT_EQ(UsbPolicyReadOnly(c.os_class), c.expected)
        << "class " << c.os_class << " WriteProtect " << c.write_protect.value_or(99) << " Deny_Write "
        << c.deny_write.value_or(99);
  }
}

TEST_F(UsbWriteProtectionTest, AFirstReadCreatesTheMissingKeysWithZero) {
  EXPECT_FALSE(UsbPolicyReadOnly(sys::kOsWindows6));
  EXPECT_EQ(GetValue(kStoragePolicies, L"WriteProtect"), 0u);
  EXPECT_EQ(GetValue(kRemovablePolicy, L"Deny_Write"), 0u);
}

TEST_F(UsbWriteProtectionTest, SwitchingWritesBothValuesOnlyOnWindows6) {
  ASSERT_EQ(ApplyUsbReadOnly(1, sys::kOsWindows6), kOk);
  EXPECT_EQ(GetValue(kStoragePolicies, L"WriteProtect"), 1u);
  EXPECT_EQ(GetValue(kRemovablePolicy, L"Deny_Write"), 1u);
  EXPECT_TRUE(IsUsbReadOnly(sys::kOsWindows6));

  // Switching off stores 0 in both values and does not delete them.
  ASSERT_EQ(ApplyUsbReadOnly(0, sys::kOsWindows6), kOk);
  EXPECT_EQ(GetValue(kStoragePolicies, L"WriteProtect"), 0u);
  EXPECT_EQ(GetValue(kRemovablePolicy, L"Deny_Write"), 0u);

  // The Windows 6 half left Deny_Write at 0, which would fail the nullopt check below even if the
  // XP call never touched it.
  TearDown();
  ASSERT_EQ(ApplyUsbReadOnly(1, sys::kOsWindowsXp), kOk);
  EXPECT_EQ(GetValue(kStoragePolicies, L"WriteProtect"), 1u);
  EXPECT_EQ(GetValue(kRemovablePolicy, L"Deny_Write"), std::nullopt);
}

}  // namespace
}  // namespace nox
