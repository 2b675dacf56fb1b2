// The boot-time deletion: the list the program left in the registry is read at load into the
// pending list; the reinitialisation pass (once all boot drivers have started) deletes each
// file, sorts the entries into done and failed, and deletes the list's values whatever the
// outcome; the files that failed are tried once more at the third kernel-image load after the
// file-system recognizer. Shared by the Windows kernel driver and the Linux boot-time cleaner.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "driver/entry_stack.h"
#include "driver/kernel_services.h"

namespace nox::driver {

// The values of the list's key that the pass deletes.
inline constexpr char16_t kListValueName[] = u"OstrelleFilePath";
inline constexpr char16_t kFilePathValueName[] = u"FilePath";
inline constexpr char16_t kDenyServiceValueName[] = u"OstrelleDenyService";
// The image after whose load the retry is counted, and the count.
inline constexpr char16_t kFileSystemRecognizer[] = u"Fs_Rec.SYS";
inline constexpr std::uint32_t kRetryAtLoad = 3;

inline constexpr std::uint32_t kAttributeNormal = 0x80;

class BootCleaner {
 public:
  explicit BootCleaner(KernelServices& services);
  // Frees the entries of every list.
  ~BootCleaner();
  BootCleaner(const BootCleaner&) = delete;
  BootCleaner& operator=(const BootCleaner&) = delete;

  // Reads the list value into the pending list, newest insertion first. A missing value, a
  // value of another type than REG_BINARY, or a count of 0 or above 256 gives no entries; only
  // whole entries within the first 1 MiB are read.
  void LoadList();

  // The reinitialisation pass; runs once, later calls do nothing.
  void RunPass();

  // The image-load notification. `name` is the image's full name (`length` characters), and
  // `system_space` says whether it is a kernel-mode image; only those count.
  void OnImageLoaded(const char16_t* name, std::size_t length, bool system_space);

  // Tries the failed entries once more, and moves every entry to the done list; only the first
  // call does anything. The image-load notification calls it; the Linux cleaner, which sees
  // no image loads, calls it right after the pass.
  void RetryFailedOnce();

  // Deletes the file at the listed path: opened for deletion, attributes made normal, then the
  // delete disposition; the status of the last step that ran.
  NtStatus DeleteListedFile(const char16_t* path);

  // The lists, for the driver's unload and for tests; entries stay owned by the cleaner.
  EntryStack& pending() { return pending_; }
  EntryStack& failed() { return failed_; }
  EntryStack& done() { return done_; }

 private:
  void FreeAll(EntryStack& list);

  KernelServices& services_;
  EntryStack pending_;
  EntryStack failed_;
  EntryStack done_;
  std::atomic<bool> pass_ran_{false};
  std::atomic<bool> pass_done_{false};
  std::atomic<bool> recognizer_seen_{false};
  std::atomic<std::uint32_t> loads_after_recognizer_{0};
  std::atomic<bool> retried_{false};
};

}  // namespace nox::driver
