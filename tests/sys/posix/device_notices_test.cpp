// The Linux volume monitor on real mount table changes: a tmpfs mounted and unmounted in a
// fresh folder while the drive map gains and loses a letter. Needs the right to mount.
#include "sys/device_notices.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sys/posix/scoped_drive_map.h"

namespace nox::sys {
namespace {

constexpr std::uint32_t kBitG = 1u << ('G' - 'A');

// Collects notices from the monitor's thread.
class Notices {
 public:
  VolumeNotice Receiver() {
    return [this](VolumeEvent event, std::uint32_t mask) {
      std::lock_guard lock(mutex_);
      received_.emplace_back(event, mask);
      changed_.notify_all();
    };
  }
  // Whether a notice of `event` naming `letter_bit` comes; the generous wait only bounds a
  // broken monitor, it measures nothing. Other notices (devices of other programs) are ignored.
  bool WaitFor(VolumeEvent event, std::uint32_t letter_bit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      for (const auto& [e, mask] : received_) {
        if (e == event && (mask & letter_bit) != 0) return true;
      }
      return false;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<VolumeEvent, std::uint32_t>> received_;
};

TEST(VolumeMonitorTest, StartsOnceAndNeedsAReceiver) {
  VolumeMonitor monitor;
  EXPECT_EQ(monitor.Start(nullptr), kFail);
  Notices notices;
  EXPECT_EQ(monitor.Start(notices.Receiver()), kOk);
  EXPECT_EQ(monitor.Start(notices.Receiver()), kFail);
  monitor.Stop();
  monitor.Stop();
  EXPECT_EQ(monitor.Start(notices.Receiver()), kOk);
}

TEST(VolumeMonitorTest, ReportsLettersThatComeAndGoWithTheMountTable) {
  test::ScopedDriveMap map;
  map.Map({{'E', "removable"}});
  const std::filesystem::path mount_point = map.base() / "mnt";
  std::filesystem::create_directories(mount_point);
  if (mount("noxwatch-test", mount_point.c_str(), "tmpfs", 0, nullptr) != 0) {
    GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  }
  ASSERT_EQ(umount(mount_point.c_str()), 0);

  Notices notices;
  VolumeMonitor monitor;
  ASSERT_EQ(monitor.Start(notices.Receiver()), kOk);
  // The drive map is read again only when the monitor sees a change, so the new map is in
  // the environment before the mount that announces it.
  std::filesystem::create_directories(map.base() / "G");
  setenv("NOXWATCH_DRIVES", ("E=removable:" + (map.base() / "E").string() + ";G=fixed:" + (map.base() / "G").string()).c_str(), 1);
  ASSERT_EQ(mount("noxwatch-test", mount_point.c_str(), "tmpfs", 0, nullptr), 0);
  EXPECT_TRUE(notices.WaitFor(VolumeEvent::kArrival, kBitG));

  setenv("NOXWATCH_DRIVES", ("E=removable:" + (map.base() / "E").string()).c_str(), 1);
  ASSERT_EQ(umount(mount_point.c_str()), 0);
  EXPECT_TRUE(notices.WaitFor(VolumeEvent::kRemoval, kBitG));
  monitor.Stop();
}

}  // namespace
}  // namespace nox::sys
