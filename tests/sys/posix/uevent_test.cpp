// Kernel uevent messages as the volume monitor reads them, including truncated and garbage ones.
#include "sys/posix/uevent.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace nox::sys::posix {
namespace {

using namespace std::string_literals;

// One message and what the parser must read from it.
struct UeventCase {
  const char* name;
  std::string message;
  UeventAction action;
  bool block;
};

void ExpectParsed(const std::vector<UeventCase>& cases) {
  for (const UeventCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Uevent event = ParseUevent(c.message);
    EXPECT_EQ(event.action, c.action);
    EXPECT_EQ(event.block_device, c.block);
  }
}

TEST(UeventTest, ReadsActionAndSubsystem) {
  ExpectParsed({
      {"partition_added", "add@/devices/usb1/sdb/sdb1\0ACTION=add\0DEVPATH=/devices/usb1/sdb/sdb1\0SUBSYSTEM=block\0DEVTYPE=partition\0"s,
       UeventAction::kAdd, true},
      {"disk_removed", "remove@/devices/sdb\0ACTION=remove\0SUBSYSTEM=block\0"s, UeventAction::kRemove, true},
      {"media_changed_no_final_nul", "change@/devices/sr0\0ACTION=change\0SUBSYSTEM=block"s, UeventAction::kChange,
       true},
      {"usb_interface_is_not_block", "add@/devices/usb1\0ACTION=add\0SUBSYSTEM=usb\0"s, UeventAction::kAdd, false},
      {"header_alone_says_nothing", "add@/devices/sdb\0"s, UeventAction::kOther, false},
      {"value_must_match_whole", "ACTION=added\0SUBSYSTEM=blocks\0"s, UeventAction::kOther, false},
      {"empty", ""s, UeventAction::kOther, false},
  });
}

// A message is the kernel's, but the socket may carry a truncated or a forged one: what is not
// exactly a key the monitor reads says nothing, and the last word on a key is the one that counts.
TEST(UeventTest, ReadsNothingFromGarbage) {
  ExpectParsed({
      {"nuls_only", "\0\0\0"s, UeventAction::kOther, false},
      {"empty_keys", "=\0=\0@\0"s, UeventAction::kOther, false},
      {"empty_values", "ACTION=\0SUBSYSTEM=\0"s, UeventAction::kOther, false},
      {"key_not_at_line_start", " ACTION=add\0xSUBSYSTEM=block\0"s, UeventAction::kOther, false},
      {"key_inside_header", "add@/ACTION=add\0"s, UeventAction::kOther, false},
      {"lower_case_key", "action=add\0subsystem=block\0"s, UeventAction::kOther, false},
      {"upper_case_value", "ACTION=ADD\0SUBSYSTEM=BLOCK\0"s, UeventAction::kOther, false},
      {"newlines_instead_of_nuls", "ACTION=add\nSUBSYSTEM=block\n"s, UeventAction::kOther, false},
      {"no_separator_between_keys", "ACTION=removeSUBSYSTEM=block"s, UeventAction::kOther, false},
      {"cut_inside_value", "SUBSYSTEM=block\0ACTION=rem"s, UeventAction::kOther, true},
      {"cut_inside_key", "ACTION=change\0SUBSYS"s, UeventAction::kChange, false},
      {"high_bytes_after_value", "ACTION=add\xff\0SUBSYSTEM=block\xfe\0"s, UeventAction::kOther, false},
      {"empty_lines_between", "ACTION=change\0\0\0SUBSYSTEM=block\0"s, UeventAction::kChange, true},
      {"long_tail_of_noise", "ACTION=remove\0"s + std::string(4096, '\xff'), UeventAction::kRemove, false},
      {"later_unknown_action_wins", "ACTION=add\0ACTION=bind\0"s, UeventAction::kOther, false},
      {"later_subsystem_wins", "SUBSYSTEM=block\0SUBSYSTEM=usb\0"s, UeventAction::kOther, false},
  });
}

// Random messages from the keys' own letters: whatever the parser says is written in the
// message as a whole line.
TEST(UeventTest, SaysOnlyWhatAWholeLineSays) {
  std::mt19937 random(7);
  const std::string alphabet = "ACTION=SUBSYSTEM=blockaddremove\0@/"s;
  const auto has_line = [](const std::string& message, const std::string& line) {
    return ("\0"s + message + "\0"s).find("\0"s + line + "\0"s) != std::string::npos;
  };
  for (int i = 0; i < 2000; ++i) {
    std::string message(random() % 64, '\0');
    for (char& c : message) c = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(testing::PrintToString(message));
    const Uevent event = ParseUevent(message);
    EXPECT_TRUE(!event.block_device || has_line(message, "SUBSYSTEM=block"));
    EXPECT_TRUE(event.action != UeventAction::kAdd || has_line(message, "ACTION=add"));
    EXPECT_TRUE(event.action != UeventAction::kRemove || has_line(message, "ACTION=remove"));
    EXPECT_NE(event.action, UeventAction::kChange);
  }
}

}  // namespace
}  // namespace nox::sys::posix
