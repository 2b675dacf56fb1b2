// The root sweep and the deep walk on Linux with real symbolic links: a link to a folder off
// the drive and links that make a loop are neither followed nor changed, and both passes end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "clean/disinfection_fixture.h"
#include "clean/usb_drive_cleaner.h"
#include "support/posix/host_path_of.h"
#include "sys/files.h"

namespace nox::test {
namespace {

using DriveWalkLinksTest = DisinfectionTest;

TEST_F(DriveWalkLinksTest, LinksAreNeitherFollowedNorChanged) {
  // Off the removable drive: the system's temporary folder.
  TempFolder outside;
  const std::string threat(2048, 't');
  ASSERT_TRUE(WriteTestFile(outside / L"threat.bin", threat));
  ASSERT_TRUE(WriteTestFile(outside / L"report.doc", "words"));
  ASSERT_EQ(sys::SetAttributes(outside / L"report.doc", sys::kAttrHidden), kOk);
  ASSERT_TRUE(WriteTestFile(outside / L"usp10.dll", ProgramImage()));
  ASSERT_TRUE(WriteTestFile(outside / L"Desktop.ini", "[.ShellClassInfo]\r\nIconFile=recycle.exe\r\n"));
  scan_.detector.AddCrc(CrcOfText(threat));

  const std::string off_drive = HostPathOf(outside.path());
  MakeFolder(L"loop");
  const struct {
    std::wstring link;
    std::string target;
  } kLinks[] = {
      {L"away", off_drive},
      {L"loop\\back", HostPathOf(root_.path())},
      {L"loop\\self", HostPathOf(root_ / L"loop")},
      {L"threat.bin", off_drive + "/threat.bin"},
      {L"photos.exe", off_drive + "/usp10.dll"},
      {L"autorun.inf", off_drive + "/Desktop.ini"},
  };
  for (const auto& l : kLinks) ASSERT_EQ(symlink(l.target.c_str(), HostPathOf(root_ / l.link).c_str()), 0);
  // A hidden folder whose twin executable is a link, and a level-2 link to the threat.
  MakeFolder(L"photos", sys::kAttrHidden);
  ASSERT_EQ(symlink((off_drive + "/threat.bin").c_str(), HostPathOf(root_ / L"loop\\threat.bin").c_str()), 0);

  EXPECT_EQ(cleaner_.SweepRoots({{Root(), sys::DriveType::kRemovable}}), kOk);
  EXPECT_EQ(cleaner_.WalkFolder(Root(), sys::DriveType::kRemovable), kOk);
  EXPECT_EQ(cleaner_.WalkFolder(Root(), sys::DriveType::kFixed), kOk);

  EXPECT_EQ(ReadTestFile(outside / L"threat.bin"), threat);
  EXPECT_TRUE(IsHidden(outside / L"report.doc"));
  EXPECT_TRUE(sys::PathExists(outside / L"usp10.dll"));
  EXPECT_TRUE(sys::PathExists(outside / L"Desktop.ini"));
  for (const auto& l : kLinks) {
    EXPECT_TRUE(sys::GetAttributes(root_ / l.link) & sys::kAttrReparsePoint) << HostPathOf(root_ / l.link);
  }
  EXPECT_EQ(Counter(kCounterFound), 0);
  EXPECT_EQ(Counter(kCounterImmunised), 0);
}

}  // namespace
}  // namespace nox::test
