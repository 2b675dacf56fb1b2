/*
 * Checks that deleting a registry value fails while its key or the value is missing, and succeeds
 * exactly once when both exist.
 */
#include "removal/registry_value_deletion.h"

#include <gtest/gtest.h>

namespace nox {
namespace {

TEST(DeleteRegistryValueTest, OnlyAnExistingValueOfAnExistingKeyIsDeleted) {
  const std::wstring key = L"SOFTWARE\\noxwatch-tests\\run-values";
  EXPECT_TRUE(Failed(DeleteRegistryValue(L"v", sys::RegistryRoot::kLocalMachine, key)));
  {
    sys::RegistryKey created;
    ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, key, &created), kOk);
    // Stored as V but deleted as v below: value names match without regard to case.
    ASSERT_EQ(created.SetDword(L"V", 1), kOk);
  }
  EXPECT_TRUE(Failed(DeleteRegistryValue(L"w", sys::RegistryRoot::kLocalMachine, key)));
  EXPECT_EQ(kOk, DeleteRegistryValue(L"v", sys::RegistryRoot::kLocalMachine, key));
  EXPECT_TRUE(Failed(DeleteRegistryValue(L"v", sys::RegistryRoot::kLocalMachine, key)));
  // The child goes first, since a key that still has subkeys can't be deleted.
  static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, key));
  static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, L"SOFTWARE\\noxwatch-tests"));
}

}  // namespace
}  // namespace nox
