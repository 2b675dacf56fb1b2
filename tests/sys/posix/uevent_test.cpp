// Kernel uevent messages as the volume monitor reads them, including truncated and garbage ones.
#include "sys/posix/uevent.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace nox::sys::posix {
namespace {

using namespace std::string_literals;

TEST(UeventTest, ReadsActionAndSubsystem) {
  const struct {
    const char* name;
    std::string message;
    UeventAction action;
    bool block;
  } cases[] = {
      {"partition_added", "add@/devices/usb1/sdb/sdb1\0ACTION=add\0DEVPATH=/devices/usb1/sdb/sdb1\0SUBSYSTEM=block\0DEVTYPE=partition\0"s,
       UeventAction::kAdd, true},
      {"disk_removed", "remove@/devices/sdb\0ACTION=remove\0SUBSYSTEM=block\0"s, UeventAction::kRemove, true},
      {"media_changed_no_final_nul", "change@/devices/sr0\0ACTION=change\0SUBSYSTEM=block"s, UeventAction::kChange,
       true},
      {"usb_interface_is_not_block", "add@/devices/usb1\0ACTION=add\0SUBSYSTEM=usb\0"s, UeventAction::kAdd, false},
      {"header_alone_says_nothing", "add@/devices/sdb\0"s, UeventAction::kOther, false},
      {"value_must_match_whole", "ACTION=added\0SUBSYSTEM=blocks\0"s, UeventAction::kOther, false},
      {"empty", ""s, UeventAction::kOther, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Uevent event = ParseUevent(c.message);
    EXPECT_EQ(event.action, c.action);
    EXPECT_EQ(event.block_device, c.block);
  }
}

TEST(UeventTest, SurvivesGarbage) {
  std::mt19937 random(7);
  const std::string alphabet = "ACTION=SUBSYSTEM=blockaddremove\0@/"s;
  for (int i = 0; i < 2000; ++i) {
    std::string message(random() % 64, '\0');
    for (char& c : message) c = alphabet[random() % alphabet.size()];
    ParseUevent(message);
  }
}

}  // namespace
}  // namespace nox::sys::posix
