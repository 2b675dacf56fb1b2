// Kernel-driver services: the service manager on Windows; on Linux the key that Windows keeps
// for a service (HKLM\SYSTEM\CurrentControlSet\Services\<name>) in the registry store, where
// the boot-time cleaner's installer finds it.
#pragma once

#include <cstdint>
#include <string>

#include "sys/status.h"

namespace nox::sys {

inline constexpr wchar_t kServicesKey[] = L"SYSTEM\\CurrentControlSet\\Services";
inline constexpr std::uint32_t kServiceKernelDriver = 1;  // SERVICE_KERNEL_DRIVER
inline constexpr std::uint32_t kServiceBootStart = 0;     // SERVICE_BOOT_START
inline constexpr std::uint32_t kServiceErrorNormal = 1;   // SERVICE_ERROR_NORMAL

// Reconfigures the service `name` as a kernel driver with `start_type`, normal error control,
// `image_path` and load-order `group`; creates it (display name `name`, no dependencies or
// account) when it does not exist.
Status InstallKernelDriverService(const std::wstring& name, const std::wstring& image_path, const std::wstring& group,
                                  std::uint32_t start_type);

}  // namespace nox::sys
