// The drive listing rules over drive maps made for each case: which letters and types are
// listed, how arrived drives are recorded, and the first removable drive.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fs/drive_enumerator.h"
#include "fs/volume_facts.h"
#include "sys/posix/scoped_drive_map.h"

namespace nox {
namespace {

using Drives = std::vector<std::pair<char, std::string>>;

std::vector<std::pair<std::wstring, int>> Flatten(const DriveList& list) {
  std::vector<std::pair<std::wstring, int>> out;
  for (const DriveEntry& e : list) out.emplace_back(e.root, static_cast<int>(e.type));
  return out;
}

class DriveRulesTest : public testing::Test {
 protected:
  std::vector<std::pair<std::wstring, int>> ListAll() {
    DriveList list;
    EXPECT_EQ(drives_.ListAll(list), kOk);
    return Flatten(list);
  }

  test::ScopedDriveMap map_;
  DriveEnumerator drives_;
};

TEST_F(DriveRulesTest, ListsRemovableFixedAndRamDisksOnly) {
  const struct {
    const char* name;
    Drives drives;
    std::vector<std::pair<std::wstring, int>> listed;
  } cases[] = {
      {"reserved_removable_letters_skipped",
       {{'A', "removable"}, {'B', "removable"}, {'E', "removable"}, {'Q', "removable"}, {'S', "removable"}},
       {{L"E:\\", 2}}},
      {"fixed_drives_at_those_letters_listed",
       {{'A', "fixed"}, {'B', "ramdisk"}, {'Q', "fixed"}, {'S', "fixed"}},
       {{L"A:\\", 3}, {L"B:\\", 6}, {L"Q:\\", 3}, {L"S:\\", 3}}},
      {"cdrom_and_remote_never_listed",
       {{'D', "cdrom"}, {'F', "fixed"}, {'G', "ramdisk"}, {'H', "remote"}},
       {{L"F:\\", 3}, {L"G:\\", 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    map_.Map(c.drives);
    EXPECT_EQ(ListAll(), c.listed);
  }
}

TEST_F(DriveRulesTest, ArrivedFixedDriveIsRemovableUntilItLeaves) {
  map_.Map({{'E', "removable"}, {'F', "fixed"}});
  ASSERT_EQ(drives_.AddArrivedDrive(L"F:\\"), kOk);
  ASSERT_EQ(drives_.AddArrivedDrive(L"F:\\"), kOk);
  EXPECT_EQ(ListAll(), (std::vector<std::pair<std::wstring, int>>{{L"E:\\", 2}, {L"F:\\", 2}}));
  DriveList fixed;
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kFixed, fixed), kNoDriveOfType);

  // Without a removal notice the stale arrival still marks a new disk at the same letter.
  map_.Map({{'E', "removable"}});
  map_.Map({{'E', "removable"}, {'F', "fixed"}});
  EXPECT_EQ(ListAll().back(), (std::pair<std::wstring, int>{L"F:\\", 2}));

  // After the removal notice it is an ordinary fixed drive again.
  map_.Map({{'E', "removable"}});
  EXPECT_EQ(drives_.PruneArrivedDrives(), kOk);
  map_.Map({{'E', "removable"}, {'F', "fixed"}});
  EXPECT_EQ(ListAll().back(), (std::pair<std::wstring, int>{L"F:\\", 3}));
}

TEST_F(DriveRulesTest, OnlyFixedOrRemovableArrivalsAreRemembered) {
  map_.Map({{'D', "cdrom"}, {'E', "removable"}, {'G', "ramdisk"}});
  ASSERT_EQ(drives_.AddArrivedDrive(L"D:\\"), kOk);
  ASSERT_EQ(drives_.AddArrivedDrive(L"F:\\"), kOk);
  ASSERT_EQ(drives_.AddArrivedDrive(L"G:\\"), kOk);
  map_.Map({{'D', "fixed"}, {'E', "removable"}, {'F', "fixed"}, {'G', "fixed"}});
  EXPECT_EQ(ListAll(), (std::vector<std::pair<std::wstring, int>>{
                           {L"D:\\", 3}, {L"E:\\", 2}, {L"F:\\", 3}, {L"G:\\", 3}}));
}

TEST_F(DriveRulesTest, FixedThenRamDisksIntoOneList) {
  map_.Map({{'E', "removable"}, {'F', "fixed"}, {'H', "fixed"}});
  DriveList list;
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kFixed, list), kOk);
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kRamdisk, list), kOk);
  EXPECT_EQ(Flatten(list), (std::vector<std::pair<std::wstring, int>>{{L"F:\\", 3}, {L"H:\\", 3}}));

  map_.Map({{'E', "removable"}});
  DriveList none;
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kFixed, none), kNoDriveOfType);
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kRamdisk, none), kNoDriveOfType);
  EXPECT_TRUE(none.empty());
}

TEST_F(DriveRulesTest, NoListedDriveFailsEvenWithAHeldEntry) {
  map_.Map({{'D', "cdrom"}, {'Q', "removable"}});
  DriveList held = {{L"E:\\", sys::DriveType::kRemovable}};
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kRemovable, held), kNoDriveOfType);
  EXPECT_EQ(held.size(), 1u);
  DriveList all;
  EXPECT_EQ(drives_.ListAll(all), kOk);
  EXPECT_TRUE(all.empty());
}

TEST_F(DriveRulesTest, FirstRemovableDriveFromC) {
  map_.Map({{'A', "removable"}, {'D', "fixed"}, {'E', "removable"}, {'G', "removable"}});
  std::wstring drive;
  ASSERT_TRUE(Succeeded(FindFirstRemovableDrive(&drive)));
  EXPECT_EQ(drive, L"E:");

  map_.Map({{'A', "removable"}, {'F', "fixed"}});
  drive = L"untouched";
  EXPECT_TRUE(Failed(FindFirstRemovableDrive(&drive)));
  EXPECT_EQ(drive, L"untouched");
}

}  // namespace
}  // namespace nox
