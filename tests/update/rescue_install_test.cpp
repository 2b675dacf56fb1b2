// The rescue tool's installation from a loopback server: its folder, its three files each with
// the release signature and the digest and size announced under its own key, and nothing kept
// or started when one of them does not verify.
#include "update/rescue_install.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>

#include "support/loopback_server.h"
#include "support/temp_folder.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "update/signed_download.h"
#include "update/update_fixture.h"

namespace nox::update {
namespace {

using test_support::AnnounceFile;
using test_support::AnnouncementText;
using test_support::CarrierBytes;
using test_support::kFarExpiry;
using test_support::Ok;
using test_support::ServeAnnouncement;

constexpr const wchar_t* kFiles[] = {L"halcwiz.exe", L"halccore.dll", L"cobrix.exe"};

// What each of the three files is: two signed build stand-ins, which verify and run
// harmlessly, so that one file offered as another is a real signed file of the release.
struct Offer {
  const char* name;
  std::wstring build;   // the stand-in announced under this file's key
  std::wstring served;  // the stand-in served at its address
  bool signed_file;
};

class RescueInstallTest : public ::testing::Test {
 protected:
  // Serves the three files under `prefix` and a signed announcement of them, and reads it.
  Announcement Serve(const std::string& prefix, const std::array<Offer, 3>& offers) {
    std::string lines;
    const char* const keys[] = {"Exe", "Dll", "Cfg"};
    for (std::size_t i = 0; i < offers.size(); ++i) {
      const std::string path = "/" + prefix + offers[i].name;
      server_.Serve(path, Ok(CarrierBytes(offers[i].served)));
      if (offers[i].signed_file) server_.Serve(path + ".sig", Ok(CarrierBytes(offers[i].served, L".sig")));
      lines += AnnounceFile(keys[i], server_.AddressWithPort(path), CarrierBytes(offers[i].build));
    }
    const std::string path = "/" + prefix + "udconf.ini";
    ServeAnnouncement(server_, path, AnnouncementText(kFarExpiry, "Build=0908213\r\n", lines), L"release");
    Announcement announcement;
    EXPECT_TRUE(Succeeded(DownloadAnnouncement(sys::AnsiToWide(server_.AddressWithPort(path)), config_, nullptr,
                                               std::chrono::system_clock::now(), &announcement)));
    return announcement;
  }

  test::LoopbackServer server_;
  test::TempFolder folder_;
  std::wstring config_ = folder_ / L"udconf.ini";
};

TEST_F(RescueInstallTest, InstallsTheThreeAnnouncedFilesInItsFolder) {
  std::wstring folder;
  ASSERT_TRUE(Succeeded(PrepareRescueFolder(folder_.path(), &folder)));
  EXPECT_EQ(folder, folder_ / L"Vardenic\\QELD\\");
  ASSERT_TRUE(Succeeded(PrepareRescueFolder(folder_.path(), &folder)));
  const Announcement announcement = Serve("good-", {{{"wizard", L"0908214", L"0908214", true},
                                                     {"library", L"0908213", L"0908213", true},
                                                     {"cleanup", L"0908214", L"0908214", true}}});
  InstallRescueTool(announcement, folder, nullptr);
  const wchar_t* const builds[] = {L"0908214", L"0908213", L"0908214"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(test::ReadTestFile(folder + kFiles[i]), CarrierBytes(builds[i])) << kFiles[i];
    EXPECT_FALSE(sys::PathExists(folder + kFiles[i] + L".sig")) << kFiles[i];
  }
}

TEST_F(RescueInstallTest, AFileThatIsNotTheOneAnnouncedUnderItsNameIsDeletedAndStopsTheInstallation) {
  const struct {
    const char* name;
    std::size_t refused;  // the file that does not verify
    std::array<Offer, 3> offers;
  } cases[] = {
      {"unsigned wizard", 0, {{{"wizard", L"0908214", L"0908214", false}, {"library", L"0908213", L"0908213", true},
                               {"cleanup", L"0908214", L"0908214", true}}}},
      {"unsigned library", 1, {{{"wizard", L"0908214", L"0908214", true}, {"library", L"0908213", L"0908213", false},
                                {"cleanup", L"0908214", L"0908214", true}}}},
      {"unsigned clean-up tool", 2, {{{"wizard", L"0908214", L"0908214", true}, {"library", L"0908213", L"0908213", true},
                                      {"cleanup", L"0908214", L"0908214", false}}}},
      // The library, signed, offered as the wizard; then the wizard offered as the library.
      {"library as the wizard", 0, {{{"wizard", L"0908214", L"0908213", true}, {"library", L"0908213", L"0908213", true},
                                     {"cleanup", L"0908214", L"0908214", true}}}},
      {"wizard as the library", 1, {{{"wizard", L"0908214", L"0908214", true}, {"library", L"0908213", L"0908214", true},
                                     {"cleanup", L"0908214", L"0908214", true}}}},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring folder;
    ASSERT_TRUE(Succeeded(PrepareRescueFolder(folder_.path(), &folder)));
    const Announcement announcement = Serve("case" + std::to_string(++number) + "-", c.offers);
    InstallRescueTool(announcement, folder, nullptr);
    EXPECT_FALSE(sys::PathExists(folder + kFiles[c.refused]));
    EXPECT_FALSE(sys::PathExists(folder + kFiles[c.refused] + L".sig"));
    // The clean-up tool is fetched only once the other two verified.
    if (c.refused < 2) {
      EXPECT_FALSE(sys::PathExists(folder + kFiles[2]));
    }
    for (const wchar_t* file : kFiles) static_cast<void>(sys::RemoveFile(folder + file));
  }
}

}  // namespace
}  // namespace nox::update
