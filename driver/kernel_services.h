// What the boot-time deletion logic asks of the system it runs in: the list's registry value,
// files opened for deletion, memory for the entries and the locks of the entry lists. The
// Windows kernel driver answers with kernel calls, the Linux boot-time cleaner with the
// program's platform layer, and the native tests with a fake (no kernel driver loads here).
// Freestanding C++ only: the same code is linked into the kernel driver.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nox::driver {

// NTSTATUS values; negative means failure.
using NtStatus = std::int32_t;
inline constexpr NtStatus kStatusSuccess = 0;
inline constexpr NtStatus kStatusUnsuccessful = static_cast<NtStatus>(0xC0000001u);
inline constexpr NtStatus kStatusAccessDenied = static_cast<NtStatus>(0xC0000022u);
inline constexpr NtStatus kStatusObjectNameInvalid = static_cast<NtStatus>(0xC0000033u);
inline constexpr NtStatus kStatusObjectNameNotFound = static_cast<NtStatus>(0xC0000034u);
inline constexpr NtStatus kStatusObjectPathNotFound = static_cast<NtStatus>(0xC000003Au);
inline constexpr NtStatus kStatusSharingViolation = static_cast<NtStatus>(0xC0000043u);
inline constexpr NtStatus kStatusInsufficientResources = static_cast<NtStatus>(0xC000009Au);
inline constexpr bool NtSuccess(NtStatus status) { return status >= 0; }

inline constexpr std::uint32_t kRegBinary = 3;

// The three lists an entry moves through.
enum class EntryList { kPending, kFailed, kDone };
inline constexpr int kEntryListCount = 3;

class ObjectPath;

class KernelServices {
 public:
  using FileHandle = std::uintptr_t;
  using LockState = std::uintptr_t;

  // Reads value `name` of the list's key into `buffer` (at most `size` bytes; a longer value
  // gives its first `size` bytes), with its length and registry type.
  virtual NtStatus QueryListValue(const char16_t* name, std::uint8_t* buffer, std::uint32_t size,
                                  std::uint32_t* length, std::uint32_t* type) = 0;
  // Deletes value `name` of the list's key.
  virtual NtStatus DeleteListValue(const char16_t* name) = 0;

  // Opens the regular file at `path` for deletion, never through a link or other reparse point
  // at any step: those, folders and devices give kStatusAccessDenied.
  virtual NtStatus OpenForDelete(const ObjectPath& path, FileHandle* file) = 0;
  // Sets the held file's attributes to normal, keeping its other basic information.
  virtual NtStatus SetNormalAttributes(FileHandle file) = 0;
  // Marks the held file for deletion; it goes when closed.
  virtual NtStatus SetDeleteDisposition(FileHandle file) = 0;
  virtual void CloseFile(FileHandle file) = 0;

  // Memory that stays resident (non-paged in the kernel); null when none is left.
  virtual void* Allocate(std::size_t size) = 0;
  virtual void Free(void* block) = 0;

  // The spin lock of one entry list.
  virtual LockState AcquireListLock(EntryList list) = 0;
  virtual void ReleaseListLock(EntryList list, LockState state) = 0;

 protected:
  ~KernelServices() = default;
};

}  // namespace nox::driver
