// The boot-time deletion logic of the kernel driver, over the fake kernel services (a kernel
// driver cannot load here): the list as the program writes it, the delete sequence, the pass,
// the clearing of the values and the retry at image load.
#include "driver/boot_cleaner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "removal/boot_delete_list.h"
#include "sys/registry.h"
#include "tests/driver/fake_kernel_services.h"

namespace nox::driver {
namespace {

using test::FakeKernelServices;
using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;

// The list value the program writes for `paths`, with `key` as its scramble key byte.
Bytes ProgramList(const std::vector<std::wstring>& paths, std::uint8_t key = 0) {
  // With key 0 the value comes back exactly as the program serializes it. Another key rewrites the
  // entries, so a reader has to take the key from the header to make sense of them.
  BootDeleteListValue list;
  for (const std::wstring& path : paths) EXPECT_EQ(list.Add(path), kOk);
  Bytes value = list.Serialize();
  if (key != 0) {
    // Key byte and entries have to change together, or the cleaner would unscramble with the wrong
    // key. The first scramble call, with 0, takes off what Serialize applied and the second
    // applies `key`; this relies on the scramble undoing itself when repeated with the same key.
    value[kBootListKeyOffset] = key;
    Bytes entries(value.begin() + kBootListHeaderSize, value.end());
    ScrambleBootListEntries(entries, 0);
    ScrambleBootListEntries(entries, key);
    std::copy(entries.begin(), entries.end(), value.begin() + kBootListHeaderSize);
  }
  return value;
}

// Reads a stack from the top by emptying it and then restores it, so a test can look at a list
// between two steps of the cleaner.
std::vector<std::string> PathsOf(EntryStack& list) {
  std::vector<std::string> paths;
  std::vector<BootEntry*> taken;
  while (BootEntry* entry = list.Pop()) {
    paths.push_back(FakeKernelServices::Narrow(entry->path));
    taken.push_back(entry);
  }
  // Pushing back in reverse keeps the order: entries popped as A, B, C return as C, B, A, which
  // leaves A on top again.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) list.Push(*it);
  return paths;
}

// The two companion values stand beside the list so that a test finding `values` empty afterwards
// knows all three were cleared. `type` lets a test store good list data under the wrong registry
// type.
void SetList(FakeKernelServices& kernel, const Bytes& value, std::uint32_t type = sys::kRegBinary) {
  kernel.values[kListValueName] = {type, value};
  kernel.values[kFilePathValueName] = {sys::kRegSz, {0, 0}};
  kernel.values[kDenyServiceValueName] = {sys::kRegBinary, Bytes(528, 0)};
}

TEST(BootCleanerTest, ReadsTheProgramsListNewestFirst) {
  FakeKernelServices kernel;
  // Paths are appended but loaded onto a stack, so three.exe, added last, comes off first. The
  // nonzero key makes the test cover unscrambling as well.
  SetList(kernel, ProgramList({L"E:\\one.exe", L"E:\\two.exe", L"F:\\d\\three.exe"}, 0x5C));
  BootCleaner cleaner(kernel);
  cleaner.LoadList();
  EXPECT_EQ(PathsOf(cleaner.pending()), (std::vector<std::string>{"F:\\d\\three.exe", "E:\\two.exe", "E:\\one.exe"}));
}

TEST(BootCleanerTest, ValuesHoldingNoListGiveNoEntriesAndAreStillDeleted) {
  Bytes count_zero = ProgramList({L"E:\\a.exe"});
  count_zero[kBootListCountOffset] = 0;
  Bytes count_257 = ProgramList({L"E:\\a.exe"});
  // Two bytes of 1, low byte first, make 1 + 256 = 257.
  count_257[kBootListCountOffset] = 1;
  count_257[kBootListCountOffset + 1] = 1;
  const struct {
    const char* name;
    Bytes value;
    std::uint32_t type;
  } cases[] = {
      {"count 0", count_zero, sys::kRegBinary},
      {"count 257", count_257, sys::kRegBinary},
      {"not binary", ProgramList({L"E:\\a.exe"}), sys::kRegSz},
      {"shorter than the header", Bytes(43, 0), sys::kRegBinary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeKernelServices kernel;
    // The file exists, so an entry loaded by mistake would show as its deletion in the pass.
    kernel.files[u"\\??\\E:\\a.exe"] = {};
    SetList(kernel, c.value, c.type);
    BootCleaner cleaner(kernel);
    cleaner.LoadList();
    EXPECT_EQ(cleaner.pending().Pop(), nullptr);
    cleaner.RunPass();
    EXPECT_TRUE(kernel.values.empty());
    EXPECT_EQ(kernel.files.count(u"\\??\\E:\\a.exe"), 1u);
  }
}

TEST(BootCleanerTest, ACountBeyondTheDataKeepsTheWholeEntriesPresent) {
  FakeKernelServices kernel;
  // Two entries less one byte leave one whole entry, while the count claims three. The bytes
  // present decide: a.exe is kept and the cut b.exe is dropped.
  Bytes value = ProgramList({L"E:\\a.exe", L"E:\\b.exe"});
  value[kBootListCountOffset] = 3;
  value.resize(value.size() - 1);
  SetList(kernel, value);
  BootCleaner cleaner(kernel);
  cleaner.LoadList();
  EXPECT_EQ(PathsOf(cleaner.pending()), (std::vector<std::string>{"E:\\a.exe"}));
}

TEST(BootCleanerTest, DeletesByHandleAfterMakingTheAttributesNormal) {
  FakeKernelServices kernel;
  kernel.files[u"\\??\\C:\\a.exe"] = {};
  kernel.files[u"\\SystemRoot\\system32\\a.exe"] = {};
  BootCleaner cleaner(kernel);
  EXPECT_EQ(cleaner.DeleteListedFile(u"C:\\a.exe"), kStatusSuccess);
  EXPECT_EQ(cleaner.DeleteListedFile(u"\\SystemRoot\\system32\\a.exe"), kStatusSuccess);
  // Attributes come before the disposition because Windows refuses to delete a read-only file. The
  // close matters too: the fake drops a doomed file from its table at that point, not when the
  // disposition is set.
  EXPECT_EQ(kernel.calls, (Calls{"open \\??\\C:\\a.exe", "normal attributes", "delete disposition", "close",
                                 "open \\SystemRoot\\system32\\a.exe", "normal attributes", "delete disposition",
                                 "close"}));
  EXPECT_TRUE(kernel.files.empty());
}

TEST(BootCleanerTest, StopsAtTheFirstStepThatFailsAndGivesItsStatus) {
  FakeKernelServices kernel;
  kernel.files[u"\\??\\C:\\locked.exe"].open_results = {kStatusSharingViolation};
  kernel.files[u"\\??\\C:\\stuck.exe"].attributes_result = kStatusAccessDenied;
  BootCleaner cleaner(kernel);
  EXPECT_EQ(cleaner.DeleteListedFile(u"C:\\locked.exe"), kStatusSharingViolation);
  EXPECT_EQ(cleaner.DeleteListedFile(u"C:\\stuck.exe"), kStatusAccessDenied);
  EXPECT_EQ(cleaner.DeleteListedFile(u"C:\\..\\Windows\\a.exe"), kStatusObjectNameInvalid);
  // A refused open gives no handle, so locked.exe has no close. stuck.exe fails after its open and
  // must still be closed, with no disposition set. The path with .. is refused before any service
  // is called and leaves no trace here.
  EXPECT_EQ(kernel.calls, (Calls{"open \\??\\C:\\locked.exe", "open \\??\\C:\\stuck.exe", "normal attributes", "close"}));
  EXPECT_EQ(kernel.files.size(), 2u);
}

// The pass over a list of every kind of entry, then the retry at the third kernel-image load
// after the file-system recognizer.
class BootCleanerPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel.files[u"\\??\\E:\\worm.exe"] = {};
    // One refusal lets the retry succeed; two make held.exe fail in the pass and again in the
    // retry. gone.exe has no table entry, so its open reports that the name is not found.
    kernel.files[u"\\??\\E:\\locked.exe"].open_results = {kStatusSharingViolation};
    kernel.files[u"\\??\\E:\\held.exe"].open_results = {kStatusSharingViolation, kStatusSharingViolation};
    kernel.files[u"\\??\\E:\\skipped.exe"] = {};
    // Entries lie in the order given, so index 5 in the flag offset below means skipped.exe.
    // Moving a path here means changing that index.
    Bytes value = ProgramList({L"E:\\worm.exe", L"E:\\gone.exe", L"E:\\no\\such\\folder.exe", L"E:\\locked.exe",
                               L"E:\\held.exe", L"E:\\skipped.exe"});
    // The program never writes a skip flag; an entry that carries one is left alone.
    value[kBootListHeaderSize + 5 * kBootListEntrySize + kEntrySkipFlagOffset] ^= 1;
    SetList(kernel, value);
    cleaner.LoadList();
  }

  void LoadImages(const std::vector<std::pair<std::u16string, bool>>& images) {
    for (const auto& [name, system_space] : images) cleaner.OnImageLoaded(name.data(), name.size(), system_space);
  }

  // Declared before the cleaner, so it is destroyed after it: its destructor checks for leaked
  // entries once the cleaner has let go of them.
  FakeKernelServices kernel;
  BootCleaner cleaner{kernel};
};

TEST_F(BootCleanerPassTest, SortsEveryEntryAndDeletesTheValuesWhateverTheOutcome) {
  // A missing folder counts as done, like a missing file: there is nothing left to delete.
  kernel.files[u"\\??\\E:\\no\\such\\folder.exe"].open_results = {kStatusObjectPathNotFound};
  cleaner.RunPass();
  // The pass pops folder.exe, gone.exe and worm.exe in that order and pushes them onto the done
  // stack, so reading it from the top gives the reverse. The failed stack below turns round the
  // same way.
  EXPECT_EQ(PathsOf(cleaner.done()), (std::vector<std::string>{"E:\\worm.exe", "E:\\gone.exe", "E:\\no\\such\\folder.exe"}));
  EXPECT_EQ(PathsOf(cleaner.failed()), (std::vector<std::string>{"E:\\locked.exe", "E:\\held.exe", "E:\\skipped.exe"}));
  EXPECT_TRUE(kernel.values.empty());
  EXPECT_EQ(kernel.files.count(u"\\??\\E:\\skipped.exe"), 1u);
  EXPECT_EQ(kernel.files.count(u"\\??\\E:\\worm.exe"), 0u);
}

TEST_F(BootCleanerPassTest, RetriesTheFailedOnceAtTheThirdKernelImageAfterTheRecognizer) {
  cleaner.RunPass();
  kernel.calls.clear();
  // disk.sys comes before the recognizer and user.dll is not in system space, so neither counts.
  // That leaves a.sys and b.sys, one short of the third image.
  LoadImages({{u"\\SystemRoot\\System32\\Drivers\\disk.sys", true},
              {u"\\SystemRoot\\System32\\Drivers\\fs_rec.sys", true},
              {u"\\SystemRoot\\System32\\Drivers\\a.sys", true},
              {u"\\Device\\HarddiskVolume1\\Windows\\System32\\user.dll", false},
              {u"\\SystemRoot\\System32\\Drivers\\b.sys", true}});
  EXPECT_TRUE(kernel.calls.empty());
  LoadImages({{u"\\SystemRoot\\System32\\Drivers\\c.sys", true}});
  // locked.exe has used up its one refusal and is now deleted, while held.exe meets its second.
  // skipped.exe is not opened even here.
  EXPECT_EQ(kernel.calls, (Calls{"open \\??\\E:\\locked.exe", "normal attributes", "delete disposition", "close",
                                 "open \\??\\E:\\held.exe"}));
  EXPECT_EQ(cleaner.failed().Pop(), nullptr);
  // All six entries end in the done list, held.exe included although its file remains: the retry
  // is final.
  EXPECT_EQ(PathsOf(cleaner.done()).size(), 6u);
  EXPECT_EQ(kernel.files.count(u"\\??\\E:\\held.exe"), 1u);
  kernel.calls.clear();
  LoadImages({{u"\\SystemRoot\\System32\\Drivers\\d.sys", true}});
  EXPECT_TRUE(kernel.calls.empty());
}

TEST_F(BootCleanerPassTest, ARetryDueBeforeThePassWaitsForIt) {
  LoadImages({{u"\\SystemRoot\\System32\\Drivers\\Fs_Rec.SYS", true},
              {u"\\SystemRoot\\System32\\Drivers\\a.sys", true},
              {u"\\SystemRoot\\System32\\Drivers\\b.sys", true},
              {u"\\SystemRoot\\System32\\Drivers\\c.sys", true}});
  // The count reaches three at c.sys, but with no pass made yet nothing may be opened. The
  // recognizer's name is matched whatever its case.
  EXPECT_TRUE(kernel.calls.empty());
  cleaner.RunPass();
  // The next kernel image after the pass sets off the overdue retry, which gets locked.exe on its
  // second open.
  LoadImages({{u"\\SystemRoot\\System32\\Drivers\\d.sys", true}});
  EXPECT_EQ(cleaner.failed().Pop(), nullptr);
  EXPECT_EQ(kernel.files.count(u"\\??\\E:\\locked.exe"), 0u);
}

}  // namespace
}  // namespace nox::driver
