// The Windows volume monitor as the system reaches it: its window found among the top-level
// windows by its class, WM_DEVICECHANGE sent to it as the system sends it, and broadcast as
// the system's device manager broadcasts a volume that came.
#include "sys/device_notices.h"

#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sys/win32/volume_monitor_window.h"

namespace nox::sys {
namespace {

constexpr DWORD kBitE = 1u << ('E' - 'A');
constexpr DWORD kBitF = 1u << ('F' - 'A');

using Received = std::vector<std::pair<VolumeEvent, std::uint32_t>>;

// Collects notices from the monitor's thread.
class Notices {
 public:
  VolumeNotice Receiver() {
    return [this](VolumeEvent event, std::uint32_t mask) {
      std::lock_guard lock(mutex_);
      received_.emplace_back(event, mask);
    };
  }
  Received Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(received_, {});
  }

 private:
  std::mutex mutex_;
  Received received_;
};

HWND MonitorWindow() { return FindWindowExW(nullptr, nullptr, win32::kVolumeMonitorWindowClass, nullptr); }

DEV_BROADCAST_VOLUME Volume(DWORD unit_mask) {
  DEV_BROADCAST_VOLUME volume{};
  volume.dbcv_size = sizeof volume;
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  volume.dbcv_unitmask = unit_mask;
  return volume;
}

// Sends as the system does: the window's thread has handled the message when this returns.
LRESULT SendDeviceChange(HWND window, WPARAM event, const void* header) {
  return SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(header));
}

// What the system's device manager does when a volume comes or goes: a query broadcast to
// every top-level window, which a message-only window would never get.
void BroadcastDeviceChange(WPARAM event, const DEV_BROADCAST_VOLUME& volume) {
  DWORD recipients = BSM_APPLICATIONS;
  BroadcastSystemMessageW(BSF_FORCEIFHUNG | BSF_QUERY, &recipients, WM_DEVICECHANGE, event,
                          reinterpret_cast<LPARAM>(&volume));
}

TEST(WindowsVolumeMonitorTest, StartsOnceNeedsAReceiverAndKeepsATopLevelWindowThatIsNeverShown) {
  VolumeMonitor monitor;
  EXPECT_EQ(monitor.Start(nullptr), kFail);
  EXPECT_EQ(MonitorWindow(), nullptr);
  Notices notices;
  ASSERT_EQ(monitor.Start(notices.Receiver()), kOk);
  EXPECT_EQ(monitor.Start(notices.Receiver()), kFail);

  const HWND window = MonitorWindow();
  ASSERT_NE(window, nullptr) << "the window exists once Start returns";
  EXPECT_EQ(FindWindowExW(nullptr, window, win32::kVolumeMonitorWindowClass, nullptr), nullptr) << "one window";
  EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow()) << "a top-level window, which broadcasts reach";
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0) << "never in the task bar";
  // Another program asking it to close does not end the monitor.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));

  monitor.Stop();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(MonitorWindow(), nullptr);
  monitor.Stop();
  EXPECT_EQ(monitor.Start(notices.Receiver()), kOk);
  EXPECT_NE(MonitorWindow(), nullptr);
}

TEST(WindowsVolumeMonitorTest, ReportsTheLettersOfVolumesThatCameAndWentAndNothingElse) {
  const DEV_BROADCAST_VOLUME e = Volume(kBitE);
  const DEV_BROADCAST_VOLUME e_and_f = Volume(kBitE | kBitF);
  DEV_BROADCAST_VOLUME cut_short = Volume(kBitE);
  cut_short.dbcv_size = sizeof(DEV_BROADCAST_HDR);
  // A port with its name, as the system broadcasts a serial port's arrival.
  alignas(DEV_BROADCAST_PORT_W) unsigned char port[sizeof(DEV_BROADCAST_PORT_W) + sizeof L"COM3"]{};
  auto* port_header = reinterpret_cast<DEV_BROADCAST_PORT_W*>(port);
  port_header->dbcp_size = sizeof port;
  port_header->dbcp_devicetype = DBT_DEVTYP_PORT;
  std::memcpy(port + offsetof(DEV_BROADCAST_PORT_W, dbcp_name), L"COM3", sizeof L"COM3");
  DEV_BROADCAST_DEVICEINTERFACE_W device_interface{};
  device_interface.dbcc_size = sizeof device_interface;
  device_interface.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  struct Case {
    const char* name;
    WPARAM event;
    const void* header;
    Received expected;
  };
  const Case cases[] = {
      {"a volume arrived", DBT_DEVICEARRIVAL, &e, {{VolumeEvent::kArrival, kBitE}}},
      {"volumes removed", DBT_DEVICEREMOVECOMPLETE, &e_and_f, {{VolumeEvent::kRemoval, kBitE | kBitF}}},
      {"a port arrived", DBT_DEVICEARRIVAL, port, {}},
      {"a port removed", DBT_DEVICEREMOVECOMPLETE, port, {}},
      {"a device interface arrived", DBT_DEVICEARRIVAL, &device_interface, {}},
      {"a volume asked to be removed", DBT_DEVICEQUERYREMOVE, &e, {}},
      {"a volume about to go", DBT_DEVICEREMOVEPENDING, &e, {}},
      {"devices changed, no header", DBT_DEVNODES_CHANGED, nullptr, {}},
      {"an arrival without a header", DBT_DEVICEARRIVAL, nullptr, {}},
      {"a volume header cut short", DBT_DEVICEARRIVAL, &cut_short, {}},
  };
  Notices notices;
  VolumeMonitor monitor;
  ASSERT_EQ(monitor.Start(notices.Receiver()), kOk);
  const HWND window = MonitorWindow();
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SendDeviceChange(window, c.event, c.header), TRUE) << "never denies a query";
    EXPECT_EQ(notices.Take(), c.expected);
  }
}

TEST(WindowsVolumeMonitorTest, GetsTheSystemsBroadcastOfAVolumeThatCameAndWent) {
  Notices notices;
  VolumeMonitor monitor;
  ASSERT_EQ(monitor.Start(notices.Receiver()), kOk);
  BroadcastDeviceChange(DBT_DEVICEARRIVAL, Volume(kBitF));
  BroadcastDeviceChange(DBT_DEVICEREMOVECOMPLETE, Volume(kBitF));
  EXPECT_EQ(notices.Take(), (Received{{VolumeEvent::kArrival, kBitF}, {VolumeEvent::kRemoval, kBitF}}));
}

TEST(WindowsVolumeMonitorTest, NothingIsDeliveredOnceStopHasReturned) {
  Notices notices;
  VolumeMonitor monitor;
  ASSERT_EQ(monitor.Start(notices.Receiver()), kOk);
  const HWND window = MonitorWindow();
  ASSERT_NE(window, nullptr);
  monitor.Stop();
  const DEV_BROADCAST_VOLUME e = Volume(kBitE);
  SendDeviceChange(window, DBT_DEVICEARRIVAL, &e);
  BroadcastDeviceChange(DBT_DEVICEREMOVECOMPLETE, e);
  EXPECT_EQ(notices.Take(), Received{});
}

}  // namespace
}  // namespace nox::sys
