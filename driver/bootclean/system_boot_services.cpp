// The boot-time deletion's services over the platform layer.
#include "driver/bootclean/system_boot_services.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/object_path.h"
#include "removal/boot_list_layout.h"
#include "sys/checked_file.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/registry.h"
#include "sys/system_paths.h"
#include "sys/volumes.h"

namespace nox::driver {
namespace {

// Answers the deletion logic's requests with the registry store, checked files, the heap and
// mutexes. An object path is turned back into a drive path and must lie on a listed drive before
// it is opened. A FileHandle is the address of a heap-allocated CheckedFile: OpenForDelete passes
// ownership to the caller, and CloseFile ends it. Errors are translated to NT statuses so that the
// cleaner can tell a missing file from one it failed to delete.
std::wstring WideOf(const char16_t* text, std::size_t length) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < length; ++i) {
    // The decoder takes bytes, so each unit is split low byte first: 0x0041 becomes 41 00.
    bytes.push_back(static_cast<std::uint8_t>(text[i] & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(text[i] >> 8));
  }
  return sys::DecodeRegistryString(bytes);
}

std::wstring WideOf(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return WideOf(text, length);
}

NtStatus NtStatusOfError(std::uint32_t error) {
  switch (error) {
    // The two not-found codes must keep their own statuses, because BootCleaner counts them as a
    // file that is gone; an unlisted error becomes a plain failure.
    case win32_error::kFileNotFound: return kStatusObjectNameNotFound;
    case win32_error::kPathNotFound: return kStatusObjectPathNotFound;
    case win32_error::kAccessDenied: return kStatusAccessDenied;
    case win32_error::kSharingViolation: return kStatusSharingViolation;
    case win32_error::kNotEnoughMemory: return kStatusInsufficientResources;
    default: return kStatusUnsuccessful;
  }
}

// The drive path of an object path, in the \\?\ form so that each name is taken as it stands,
// as the kernel takes it; empty when it names nothing here.
std::wstring DrivePathOf(const ObjectPath& path) {
  const std::wstring rest = WideOf(path.text() + path.root_length(), path.length() - path.root_length());
  if (path.root() == ObjectPath::Root::kDrive) {
    return std::wstring(L"\\\\?\\") + static_cast<wchar_t>(path.drive()) + L":\\" + rest;
  }
  std::wstring windows;
  if (Failed(sys::GetWindowsFolder(&windows))) return {};
  return L"\\\\?\\" + JoinPath(windows, rest);
}

// Statuses carry the Win32 error they came from.
NtStatus NtStatusOf(Status status) {
  if (Succeeded(status)) return kStatusSuccess;
  const auto bits = static_cast<std::uint32_t>(status);
  // A Win32 error sits in the low 16 bits under 0x8007: 0x80070005 passes on error 5. Other
  // failures have no Win32 code to translate.
  return (bits & 0xFFFF0000u) == 0x80070000u ? NtStatusOfError(bits & 0xFFFFu) : kStatusUnsuccessful;
}

// Valid just for a handle from OpenForDelete that has not been closed yet.
sys::CheckedFile* HeldFile(KernelServices::FileHandle file) { return reinterpret_cast<sys::CheckedFile*>(file); }

}  // namespace

NtStatus SystemBootServices::QueryListValue(const char16_t* name, std::uint8_t* buffer, std::uint32_t size,
                                            std::uint32_t* length, std::uint32_t* type) {
  *length = 0;
  *type = 0;
  sys::RegistryKey key;
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kBootListKey, false, &key))) {
    return kStatusObjectNameNotFound;
  }
  sys::RegistryValue value;
  if (Failed(key.QueryValue(WideOf(name), &value))) return kStatusObjectNameNotFound;
  // A longer value is cut to the buffer, and the length reported is that of the copied part, not
  // of the stored value.
  const std::size_t copied = std::min<std::size_t>(value.data.size(), size);
  std::memcpy(buffer, value.data.data(), copied);
  *length = static_cast<std::uint32_t>(copied);
  *type = value.type;
  return kStatusSuccess;
}

NtStatus SystemBootServices::DeleteListValue(const char16_t* name) {
  sys::RegistryKey key;
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kBootListKey, true, &key))) {
    return kStatusObjectNameNotFound;
  }
  // A failed deletion is reported as not found whatever its cause; BootCleaner's pass ignores the
  // result.
  return Succeeded(key.DeleteValue(WideOf(name))) ? kStatusSuccess : kStatusObjectNameNotFound;
}

NtStatus SystemBootServices::OpenForDelete(const ObjectPath& path, FileHandle* file) {
  const std::wstring drive_path = DrivePathOf(path);
  if (drive_path.empty()) return kStatusObjectPathNotFound;
  // The host's own folders sit under the reserved letter, never under a listed drive.
  if (!sys::IsOnListedDrive(drive_path)) return kStatusAccessDenied;
  // Owned here until the open succeeds, so an early return frees the object and the caller gets no
  // handle.
  auto held = std::make_unique<sys::CheckedFile>();
  const Status opened = sys::CheckedFile::Open(drive_path, held.get());
  if (Failed(opened)) return NtStatusOf(opened);
  *file = reinterpret_cast<FileHandle>(held.release());
  return kStatusSuccess;
}

NtStatus SystemBootServices::SetNormalAttributes(FileHandle file) {
  return NtStatusOf(HeldFile(file)->SetAttributes(sys::kAttrNormal));
}

NtStatus SystemBootServices::SetDeleteDisposition(FileHandle file) {
  return NtStatusOf(HeldFile(file)->Delete());
}

// Destroys the CheckedFile behind the handle, so this must be the last call made with it, and made
// once.
void SystemBootServices::CloseFile(FileHandle file) { delete HeldFile(file); }

// The nothrow form returns null when memory runs out, which LoadList tests for; the plain form
// would throw instead.
void* SystemBootServices::Allocate(std::size_t size) { return ::operator new(size, std::nothrow); }

// Releases raw memory without running a destructor, matching the operator new in Allocate.
void SystemBootServices::Free(void* block) { ::operator delete(block); }

KernelServices::LockState SystemBootServices::AcquireListLock(EntryList list) {
  // The list's enum value is the index of its mutex. The mutex is not recursive, so a thread must
  // not ask for a list's lock while it holds it.
  locks_[static_cast<int>(list)].lock();
  // A mutex has no earlier state to restore, so the value is a placeholder that ReleaseListLock
  // ignores.
  return 0;
}

void SystemBootServices::ReleaseListLock(EntryList list, LockState) { locks_[static_cast<int>(list)].unlock(); }

}  // namespace nox::driver
