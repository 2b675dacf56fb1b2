// The window messages and command ids that the main window routes, in Windows numbering, so
// that every host (the Windows dialog, the GTK window, the headless host) delivers the same.
#pragma once

#include <cstdint>

namespace nox::app {

inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmInitDialog = 0x0110;
inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kWmSysCommand = 0x0112;
inline constexpr std::uint32_t kWmTimer = 0x0113;
inline constexpr std::uint32_t kWmDeviceChange = 0x0219;
inline constexpr std::uint32_t kWmPageReady = 2023;  // WM_USER + 999: a document of the page has loaded

inline constexpr std::uintptr_t kScRestore = 0xF120;

inline constexpr std::uint32_t kIdOk = 1;
inline constexpr std::uint32_t kIdCancel = 2;

inline constexpr std::uint32_t kRefreshTimerId = 1;
inline constexpr std::uint32_t kRefreshIntervalMs = 1000;

// WM_DEVICECHANGE: wParam is the event, lParam points at a DeviceBroadcastVolume (or is 0).
inline constexpr std::uintptr_t kDbtDeviceArrival = 0x8000;
inline constexpr std::uintptr_t kDbtDeviceRemoveComplete = 0x8004;
inline constexpr std::uint32_t kDbtDevtypVolume = 2;

// The leading fields of DEV_BROADCAST_VOLUME.
struct DeviceBroadcastVolume {
  std::uint32_t size = sizeof(DeviceBroadcastVolume);
  std::uint32_t device_type = kDbtDevtypVolume;
  std::uint32_t reserved = 0;
  std::uint32_t unit_mask = 0;  // bit 0 = A:
  std::uint16_t flags = 0;
};

}  // namespace nox::app
