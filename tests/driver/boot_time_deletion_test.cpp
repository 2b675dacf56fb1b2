// The boot-time deletion over the platform layer, end to end: a list written into the real
// registry store, real files on the test drive, the cleaner's pass and retry over them, and
// whole runs as noxwatch-bootclean makes them.
#include "driver/bootclean/boot_time_deletion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/boot_cleaner.h"
#include "driver/bootclean/system_boot_services.h"
#include "removal/boot_delete_list.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/pending_delete.h"
#include "sys/registry.h"

namespace nox::driver {
namespace {

// Stores the list through the same class the program uses, with two more values beside it so that
// clearing can be checked for all three. A failed ASSERT leaves this helper but not the test that
// called it.
void WriteList(const std::vector<std::wstring>& paths) {
  BootDeleteListValue list;
  for (const std::wstring& path : paths) ASSERT_EQ(list.Add(path), kOk);
  sys::RegistryKey key;
  ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kBootListKey, &key), kOk);
  ASSERT_EQ(key.SetValue(kBootListValueName, sys::kRegBinary, list.Serialize()), kOk);
  ASSERT_EQ(key.SetString(L"FilePath", L"E:\\x"), kOk);
  ASSERT_EQ(key.SetValue(L"OstrelleDenyService", sys::kRegBinary, std::vector<std::uint8_t>(528, 0)), kOk);
}

// An absent key and a key without values both give an empty result, so callers can treat either as
// a cleared list.
std::vector<std::wstring> ListKeyValues() {
  sys::RegistryKey key;
  std::vector<std::wstring> names;
  if (Succeeded(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kBootListKey, false, &key))) {
    static_cast<void>(key.ListValueNames(&names));
  }
  return names;
}

// What became of each entry, newest first: its path and its done flag.
std::vector<std::pair<std::wstring, bool>> EntriesOf(EntryStack& list) {
  std::vector<std::pair<std::wstring, bool>> entries;
  std::vector<BootEntry*> taken;
  while (BootEntry* entry = list.Pop()) {
    // Paths are held as char16_t and ended by a NUL, so the length is counted first and the units
    // are then widened one by one to wchar_t.
    entries.emplace_back(std::wstring(entry->path, entry->path + std::char_traits<char16_t>::length(entry->path)),
                         entry->done != 0);
    taken.push_back(entry);
  }
  // Goes backwards so that the entry popped first is on top again; the cleaner still needs the
  // failed list for its retry.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) list.Push(*it);
  return entries;
}

TEST(BootTimeDeletionTest, DeletesTheListedFilesAndClearsTheList) {
  test::TempFolder folder(test::RemovableTestRoot());
  const std::wstring hidden = folder / L"hidden.exe";
  const std::wstring missing = folder / L"missing.exe";
  const std::wstring locked = folder / L"locked.exe";
  const std::wstring kept = folder / L"kept.exe";
  for (const std::wstring& path : {hidden, locked, kept}) ASSERT_TRUE(test::WriteTestFile(path, "MZ"));
  // The read-only attribute would block the deletion unless the cleaner resets it first.
  ASSERT_EQ(sys::SetAttributes(hidden, sys::kAttrReadOnly | sys::kAttrHidden | sys::kAttrSystem), kOk);
  // locked.exe must stay last: it is then popped first and meets the single injected refusal.
  // missing.exe was never created.
  WriteList({hidden, missing, locked});

  SystemBootServices services;
  BootCleaner cleaner(services);
  cleaner.LoadList();
  {
    // The newest entry comes first: the locked file's first open is refused as if a process
    // held it.
    sys::ScopedFault held(sys::FaultOp::kOpenFile, 1, false, win32_error::kSharingViolation);
    cleaner.RunPass();
  }
  EXPECT_EQ(sys::GetAttributes(hidden), sys::kInvalidAttributes);
  EXPECT_NE(sys::GetAttributes(locked), sys::kInvalidAttributes);
  using Entries = std::vector<std::pair<std::wstring, bool>>;
  // After locked.exe fails, missing.exe is done and then hidden.exe, which therefore lies on top.
  // A file already gone counts as done.
  EXPECT_EQ(EntriesOf(cleaner.done()), (Entries{{hidden, true}, {missing, true}}));
  EXPECT_EQ(EntriesOf(cleaner.failed()), (Entries{{locked, false}}));
  // The values go although one file failed, so the retry works from the entries in memory and not
  // from the registry.
  EXPECT_TRUE(ListKeyValues().empty());

  // Called directly, since no image loads happen here to set it off. The fault's scope has ended,
  // so the open now succeeds and locked.exe moves to the top of the done list.
  cleaner.RetryFailedOnce();
  EXPECT_EQ(sys::GetAttributes(locked), sys::kInvalidAttributes);
  EXPECT_NE(sys::GetAttributes(kept), sys::kInvalidAttributes);
  EXPECT_EQ(EntriesOf(cleaner.done()), (Entries{{locked, true}, {hidden, true}, {missing, true}}));
}

TEST(BootTimeDeletionTest, PathsThatLeaveTheirDriveAreRefused) {
  test::TempFolder folder(test::RemovableTestRoot());
  ASSERT_TRUE(test::WriteTestFile(folder / L"victim.txt", "keep"));
  // Drops the three characters of the drive root, as E:\, so that the paths below can be put
  // together with dot components in between.
  const std::wstring folder_name(folder.path().substr(3));
  // Folding the dots would lead all three paths to victim.txt: .. at the root stays at the root, .
  // changes nothing, and sub\.. cancels out. The file therefore survives only if the paths are
  // refused as written.
  WriteList({L"E:\\..\\" + folder_name + L"\\victim.txt", L"E:\\" + folder_name + L"\\.\\victim.txt",
             L"\\??\\E:\\" + folder_name + L"\\sub\\..\\victim.txt"});
  RunBootTimeDeletion();
  EXPECT_NE(sys::GetAttributes(folder / L"victim.txt"), sys::kInvalidAttributes);
  // Refused entries do not keep the list alive for another boot.
  EXPECT_TRUE(ListKeyValues().empty());
}

TEST(BootTimeDeletionTest, ThePendingDeletionListGoesTooAndIsCleared) {
  test::TempFolder folder(test::RemovableTestRoot());
  const std::wstring pending = folder / L"pending.exe";
  ASSERT_TRUE(test::WriteTestFile(pending, "MZ"));
  ASSERT_TRUE(test::WriteTestFile(folder / L"kept.txt", "keep"));
  // No boot list is written in this test; the file is named only in the system's own list of
  // deletions due at restart.
  ASSERT_EQ(sys::ScheduleDeleteAtRestart(pending), kOk);
  RunBootTimeDeletion();
  EXPECT_EQ(sys::GetAttributes(pending), sys::kInvalidAttributes);
  EXPECT_NE(sys::GetAttributes(folder / L"kept.txt"), sys::kInvalidAttributes);
  sys::RegistryKey key;
  sys::RegistryValue value;
  // The key has to open for the next check to mean something: the failed query then shows that the
  // value is gone, not that the key could not be read.
  ASSERT_EQ(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, sys::kSessionManagerKey, false, &key), kOk);
  EXPECT_FALSE(Succeeded(key.QueryValue(sys::kPendingRenameValue, &value)));
}

}  // namespace
}  // namespace nox::driver
