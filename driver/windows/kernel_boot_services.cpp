// The kernel driver's side of the shared deletion logic: the services forwarded to the C side,
// and the one cleaner, made in resident memory at load (no run-time library constructs globals
// in a driver).
#include <new>

#include "driver/boot_cleaner.h"
#include "driver/object_path.h"
#include "driver/supported_kernel.h"
#include "driver/windows/kernel_calls.h"

namespace nox::driver {
namespace {

const uint16_t* Units(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

class KernelBootServices final : public KernelServices {
 public:
  NtStatus QueryListValue(const char16_t* name, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* length,
                          std::uint32_t* type) override {
    return BcQueryListValue(Units(name), buffer, size, length, type);
  }
  NtStatus DeleteListValue(const char16_t* name) override { return BcDeleteListValue(Units(name)); }
  NtStatus OpenForDelete(const ObjectPath& path, FileHandle* file) override {
    return BcOpenForDelete(Units(path.text()), path.root_length(), Units(path.text() + path.root_length()),
                           path.length() - path.root_length(), file);
  }
  NtStatus SetNormalAttributes(FileHandle file) override { return BcSetNormalAttributes(file); }
  NtStatus SetDeleteDisposition(FileHandle file) override { return BcSetDeleteDisposition(file); }
  void CloseFile(FileHandle file) override { BcCloseFile(file); }
  void* Allocate(std::size_t size) override { return BcAllocate(size); }
  void Free(void* block) override { BcFree(block); }
  LockState AcquireListLock(EntryList list) override { return BcAcquireListLock(static_cast<int>(list)); }
  void ReleaseListLock(EntryList list, LockState state) override { BcReleaseListLock(static_cast<int>(list), state); }
};

KernelBootServices* g_services = nullptr;
BootCleaner* g_cleaner = nullptr;

}  // namespace
}  // namespace nox::driver

using nox::driver::BootCleaner;
using nox::driver::g_cleaner;
using nox::driver::g_services;
using nox::driver::KernelBootServices;

extern "C" {

// Called only through a damaged object; there is nothing sensible to do but stop there.
void __cxa_pure_virtual() {
  for (;;) {
  }
}

int BcIsSupportedKernel(uint32_t major, uint32_t minor) { return nox::driver::IsSupportedKernel(major, minor) ? 1 : 0; }

int BcStartCleaner(void) {
  void* services = BcAllocate(sizeof(KernelBootServices));
  void* cleaner = BcAllocate(sizeof(BootCleaner));
  if (services == nullptr || cleaner == nullptr) {
    if (services != nullptr) BcFree(services);
    if (cleaner != nullptr) BcFree(cleaner);
    return 0;
  }
  g_services = new (services) KernelBootServices;
  g_cleaner = new (cleaner) BootCleaner(*g_services);
  g_cleaner->LoadList();
  return 1;
}

void BcStopCleaner(void) {
  if (g_cleaner == nullptr) return;
  g_cleaner->~BootCleaner();
  BcFree(g_cleaner);
  BcFree(g_services);
  g_cleaner = nullptr;
  g_services = nullptr;
}

void BcRunPass(void) {
  if (g_cleaner != nullptr) g_cleaner->RunPass();
}

void BcImageLoaded(const uint16_t* name, size_t length, int system_space) {
  if (g_cleaner != nullptr) g_cleaner->OnImageLoaded(reinterpret_cast<const char16_t*>(name), length, system_space != 0);
}

}  // extern "C"
