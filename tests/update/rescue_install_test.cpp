// The rescue tool's installation from a loopback server: its folder, its three files each with
// the release signature, and nothing kept or started when one of them does not verify.
#include "update/rescue_install.h"

#include <gtest/gtest.h>

#include <string>

#include "support/loopback_server.h"
#include "support/temp_folder.h"
#include "sys/files.h"
#include "update/update_fixture.h"

namespace nox::update {
namespace {

using test_support::CarrierBytes;

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class RescueInstallTest : public ::testing::Test {
 protected:
  // Serves the three files as `prefix`-named paths, signed unless `unsigned_file` names one.
  void ServeTool(const std::string& prefix, const std::string& unsigned_file) {
    // A signed build stand-in does for each file: it only needs to verify, and runs harmlessly.
    for (const char* name : {"wizard", "library", "cleanup"}) {
      const std::string path = "/" + prefix + name;
      server_.Serve(path, Ok(CarrierBytes(L"0908214")));
      if (name != unsigned_file) server_.Serve(path + ".sig", Ok(CarrierBytes(L"0908214", L".sig")));
    }
    ASSERT_TRUE(test::WriteTestFile(config_, "[UpDate]\r\nExe=" + server_.AddressWithPort("/" + prefix + "wizard") +
                                                 "\r\nDll=" + server_.AddressWithPort("/" + prefix + "library") +
                                                 "\r\nCfg=" + server_.AddressWithPort("/" + prefix + "cleanup") + "\r\n"));
  }

  test::LoopbackServer server_;
  test::TempFolder folder_;
  std::wstring config_ = folder_ / L"udconf.ini";
};

TEST_F(RescueInstallTest, InstallsTheThreeSignedFilesInItsFolder) {
  std::wstring folder;
  ASSERT_TRUE(PrepareRescueFolder(folder_.path(), &folder));
  EXPECT_EQ(folder, folder_ / L"Vardenic\\QELD\\");
  ASSERT_TRUE(PrepareRescueFolder(folder_.path(), &folder));
  ServeTool("good-", "");
  InstallRescueTool(config_, folder);
  for (const wchar_t* name : {L"halcwiz.exe", L"halccore.dll", L"cobrix.exe"}) {
    EXPECT_EQ(test::ReadTestFile(folder + name), CarrierBytes(L"0908214")) << name;
    EXPECT_FALSE(sys::PathExists(folder + name + L".sig")) << name;
  }
}

TEST_F(RescueInstallTest, AFileThatDoesNotVerifyIsDeletedAndStopsTheInstallation) {
  const struct {
    const char* served;
    const wchar_t* file;
  } cases[] = {{"wizard", L"halcwiz.exe"}, {"library", L"halccore.dll"}, {"cleanup", L"cobrix.exe"}};
  for (const auto& c : cases) {
    std::wstring folder;
    ASSERT_TRUE(PrepareRescueFolder(folder_.path(), &folder));
    ServeTool(std::string("unsigned-") + c.served + "-", c.served);
    InstallRescueTool(config_, folder);
    EXPECT_FALSE(sys::PathExists(folder + c.file)) << c.served;
    for (const auto& other : cases) static_cast<void>(sys::RemoveFile(folder + other.file));
  }
}

}  // namespace
}  // namespace nox::update
