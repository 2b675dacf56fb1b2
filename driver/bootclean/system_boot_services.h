// The boot-time deletion's services over the program's platform layer, for the Linux
// boot-time cleaner (and the program's own start when that cleaner is not installed): the
// list in the registry store, files through the drive map. A listed path reaches only the
// listed drives (or the Windows folder NOXWATCH_WINDOWS names, for "\SystemRoot"), and is
// opened as CheckedFile opens a drive's file: beneath the drive's root, no link at any step.
#pragma once

#include <mutex>

#include "driver/kernel_services.h"

namespace nox::driver {

class SystemBootServices final : public KernelServices {
 public:
  SystemBootServices() = default;
  ~SystemBootServices() = default;

  NtStatus QueryListValue(const char16_t* name, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* length,
                          std::uint32_t* type) override;
  NtStatus DeleteListValue(const char16_t* name) override;
  NtStatus OpenForDelete(const ObjectPath& path, FileHandle* file) override;
  NtStatus SetNormalAttributes(FileHandle file) override;
  NtStatus SetDeleteDisposition(FileHandle file) override;
  void CloseFile(FileHandle file) override;
  void* Allocate(std::size_t size) override;
  void Free(void* block) override;
  LockState AcquireListLock(EntryList list) override;
  void ReleaseListLock(EntryList list, LockState state) override;

 private:
  std::mutex locks_[kEntryListCount];
};

}  // namespace nox::driver
