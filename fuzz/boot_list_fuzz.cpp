// The boot driver's reading of the list value, fed arbitrary bytes as the value's data: the
// header, the count, the entries and every listed path's object form. The files themselves
// are never found, so each entry goes through the pass and the retry without touching a disk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "driver/boot_cleaner.h"

namespace {

using namespace nox::driver;

class ValueOnlyServices final : public KernelServices {
 public:
  ValueOnlyServices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  ~ValueOnlyServices() = default;

  NtStatus QueryListValue(const char16_t*, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* length,
                          std::uint32_t* type) override {
    *type = kRegBinary;
    *length = static_cast<std::uint32_t>(size_ < size ? size_ : size);
    std::memcpy(buffer, data_, *length);
    return kStatusSuccess;
  }
  NtStatus DeleteListValue(const char16_t*) override { return kStatusSuccess; }
  NtStatus OpenForDelete(const ObjectPath&, FileHandle*) override { return kStatusSharingViolation; }
  NtStatus SetNormalAttributes(FileHandle) override { return kStatusUnsuccessful; }
  NtStatus SetDeleteDisposition(FileHandle) override { return kStatusUnsuccessful; }
  void CloseFile(FileHandle) override {}
  void* Allocate(std::size_t size) override { return ::operator new(size, std::nothrow); }
  void Free(void* block) override { ::operator delete(block); }
  LockState AcquireListLock(EntryList) override { return 0; }
  void ReleaseListLock(EntryList, LockState) override {}

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ValueOnlyServices services(data, size);
  BootCleaner cleaner(services);
  cleaner.LoadList();
  cleaner.RunPass();
  cleaner.RetryFailedOnce();
  return 0;
}
