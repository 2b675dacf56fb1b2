// The boot-time deletion's passes over the entry lists.
#include "driver/boot_cleaner.h"

#include <new>

#include "driver/object_path.h"
#include "driver/wide_text.h"
#include "removal/boot_list_layout.h"

namespace nox::driver {
namespace {

// Tries to delete the files named in a registry value, once in a pass and once more for those that
// failed. An entry is a block from services_ that sits in one list at a time: Pop takes it over
// and Push hands it on, so the destructor can free whatever the lists still hold. LoadList has to
// come before RunPass, which drains pending_ and works on its first call only. Atomic flags make
// the pass and the retry run once and let image-load notifications on other threads see how far
// the pass has come.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Whether a deletion's status means the file is gone.
bool IsGone(NtStatus status) {
  return NtSuccess(status) || status == kStatusObjectNameNotFound || status == kStatusObjectPathNotFound;
}

// The last component of an image's full name.
bool FileNameIs(const char16_t* name, std::size_t length, const char16_t* wanted) {
  // Walks back to the character after the last backslash; a name without one is compared whole.
  std::size_t start = length;
  while (start > 0 && name[start - 1] != u'\\') --start;
  return EqualsNoCase(name + start, length - start, wanted);
}

}  // namespace

BootCleaner::BootCleaner(KernelServices& services)
    : services_(services),
      pending_(services, EntryList::kPending),
      failed_(services, EntryList::kFailed),
      done_(services, EntryList::kDone) {}

BootCleaner::~BootCleaner() {
  FreeAll(pending_);
  FreeAll(failed_);
  FreeAll(done_);
}

void BootCleaner::FreeAll(EntryStack& list) {
  // Pop locks the list anew for each entry, so Free runs outside the lock. BootEntry needs no
  // destructor call.
  while (BootEntry* entry = list.Pop()) {
    services_.Free(entry);
  }
}

void BootCleaner::LoadList() {
  auto* buffer = static_cast<std::uint8_t*>(services_.Allocate(kBootListReadLimit));
  if (buffer == nullptr) return;
  std::uint32_t length = 0;
  std::uint32_t type = 0;
  const NtStatus read = services_.QueryListValue(kListValueName, buffer, kBootListReadLimit, &length, &type);
  // The arithmetic below relies on a length that lies inside the buffer, whatever the service
  // reported.
  if (length > kBootListReadLimit) length = kBootListReadLimit;
  if (NtSuccess(read) && type == kRegBinary && length >= kBootListHeaderSize) {
    const std::uint32_t count = ReadU32(buffer + kBootListCountOffset);
    // One mask byte covers the whole of every entry; the count in the header is read without it.
    const std::uint8_t mask = buffer[kBootListKeyOffset] ^ kBootListScrambleConstant;
    // Division drops an incomplete entry at the end, so the loop is bound by both the stated count
    // and the bytes really there.
    const std::size_t present = (length - kBootListHeaderSize) / kBootListEntrySize;
    if (count >= 1 && count <= kBootListMaxEntries) {
      for (std::uint32_t i = 0; i < count && i < present; ++i) {
        std::uint8_t* entry_bytes = buffer + kBootListHeaderSize + static_cast<std::size_t>(i) * kBootListEntrySize;
        for (std::size_t b = 0; b < kBootListEntrySize; ++b) entry_bytes[b] ^= mask;
        void* block = services_.Allocate(sizeof(BootEntry));
        // When memory runs out, the entries pushed so far stay listed and are still processed.
        if (block == nullptr) break;
        BootEntry* entry = new (block) BootEntry;
        entry->skip = ReadU32(entry_bytes + kEntrySkipFlagOffset);
        const std::uint8_t* text = entry_bytes + kEntryPathOffset;
        // Copies at most 511 units; the last of the 512 keeps its initial zero, so the path is
        // terminated even if the stored text is not.
        for (std::size_t c = 0; c + 1 < ObjectPath::kCapacity; ++c) {
          entry->path[c] = static_cast<char16_t>(text[2 * c] | text[2 * c + 1] << 8);
        }
        pending_.Push(entry);
      }
    }
  }
  services_.Free(buffer);
}

NtStatus BootCleaner::DeleteListedFile(const char16_t* path) {
  ObjectPath object_path;
  NtStatus status = ObjectPath::Build(path, &object_path);
  if (!NtSuccess(status)) return status;
  KernelServices::FileHandle file = 0;
  status = services_.OpenForDelete(object_path, &file);
  if (!NtSuccess(status)) return status;
  status = services_.SetNormalAttributes(file);
  // Windows refuses to delete a read-only file, so the attributes are reset first, and a failure
  // there skips the deletion. The file is closed in either case.
  if (NtSuccess(status)) status = services_.SetDeleteDisposition(file);
  services_.CloseFile(file);
  return status;
}

void BootCleaner::RunPass() {
  // exchange returns the old value, so of two simultaneous callers just one sees false and goes
  // on.
  if (pass_ran_.exchange(true)) return;
  while (BootEntry* entry = pending_.Pop()) {
    if (entry->skip != 0) {
      // A skipped entry still needs a list to own it; the retry later moves it to done_ with its
      // done field left at 0.
      failed_.Push(entry);
      continue;
    }
    if (IsGone(DeleteListedFile(entry->path))) {
      entry->done = 1;
      done_.Push(entry);
    } else {
      failed_.Push(entry);
    }
  }
  // From here on the registry holds no list, whatever became of the files.
  services_.DeleteListValue(kFilePathValueName);
  services_.DeleteListValue(kDenyServiceValueName);
  services_.DeleteListValue(kListValueName);
  // Set last, so that a notification that sees it finds failed_ completely filled.
  pass_done_ = true;
}

void BootCleaner::OnImageLoaded(const char16_t* name, std::size_t length, bool system_space) {
  if (!system_space) return;
  if (!recognizer_seen_) {
    // The recognizer's own load is not counted: counting starts with the next kernel image.
    if (FileNameIs(name, length, kFileSystemRecognizer)) recognizer_seen_ = true;
    return;
  }
  // A retry before the pass has sorted the entries would find nothing to retry: it waits
  // for the first kernel-image load after the pass.
  if (++loads_after_recognizer_ < kRetryAtLoad || !pass_done_) return;
  // The count keeps growing, so later loads arrive here too; retried_ turns those calls into
  // no-ops.
  RetryFailedOnce();
}

void BootCleaner::RetryFailedOnce() {
  if (retried_.exchange(true)) return;
  while (BootEntry* entry = failed_.Pop()) {
    // Being in done_ does not mean deleted: the done field stays 0 for a skipped entry or one that
    // failed twice.
    if (entry->skip == 0 && IsGone(DeleteListedFile(entry->path))) entry->done = 1;
    done_.Push(entry);
  }
}

}  // namespace nox::driver
