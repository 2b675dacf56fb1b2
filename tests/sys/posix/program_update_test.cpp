// The self-update of the Linux program as a whole: a program that dpkg installed is never
// replaced, only told of the newer build; one outside a package takes its window module along,
// both or neither. Real folders, a real dpkg file list, a loopback server.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "support/loopback_server.h"
#include "support/posix/host_path_of.h"
#include "support/process_environment.h"
#include "support/temp_folder.h"
#include "sys/codepage.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/package_owner.h"
#include "sys/prompts.h"
#include "update/self_update.h"
#include "update/update_fixture.h"

namespace nox::update {
namespace {

using test_support::AnnounceFile;
using test_support::AnnouncementText;
using test_support::CarrierBytes;
using test_support::kFarExpiry;
using test_support::Ok;
using test_support::ScriptedPrompts;
using test_support::ServeAnnouncement;

// The fixture lays out a bin folder holding an old program and its module, plus an admin folder
// that stands for dpkg's. The tests drive the update through Check and judge it by the returned
// state, the files left in bin, the prompts kept in asked_ and the requests the server saw.
class ProgramUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sys::MakeDirectory(folder_ / L"admin"), kOk);
    ASSERT_EQ(sys::MakeDirectory(folder_ / L"admin\\info"), kOk);
    ASSERT_EQ(sys::MakeDirectory(folder_ / L"bin"), kOk);
    // The old program is the carrier of build 0908213, so comparing file contents later tells
    // which build is in place.
    ASSERT_TRUE(test::WriteTestFile(program_, CarrierBytes(L"0908213")));
    ASSERT_TRUE(test::WriteTestFile(module_, "the old window module"));
    server_.Serve("/new", Ok(CarrierBytes(L"0908214")));
    server_.Serve("/new.sig", Ok(CarrierBytes(L"0908214", L".sig")));
    // A signed stand-in of the new build's module: any file the release signed will do.
    server_.Serve("/window", Ok(CarrierBytes(L"0908213")));
    server_.Serve("/window.sig", Ok(CarrierBytes(L"0908213", L".sig")));
  }

  // Fetches a signed announcement of build 0908214 (with its window module when asked) and
  // runs the check, answering `answer`.
  std::int32_t Check(bool with_window_module, int answer) {
    std::string lines = "Build=0908214\r\n" + AnnounceFile("Exe", server_.AddressWithPort("/new"), CarrierBytes(L"0908214"));
    if (with_window_module) lines += AnnounceFile("Window", server_.AddressWithPort("/window"), CarrierBytes(L"0908213"));
    // The counter gives every announcement its own path, /udconf1.ini then /udconf2.ini, so
    // repeated checks in one test do not share one. The path must not contain "/new" or "/window",
    // or DownloadRequested would count it.
    const std::string path = "/udconf" + std::to_string(++announcements_) + ".ini";
    ServeAnnouncement(server_, path, AnnouncementText(kFarExpiry, lines), L"release");
    std::atomic<std::int32_t> state{kUpdateChecking};
    Announcement announcement;
    // An ASSERT macro cannot be used here because the function returns a value.
    EXPECT_TRUE(Succeeded(FetchAnnouncement(sys::AnsiToWide(server_.AddressWithPort(path)), folder_ / L"udconf.ini",
                                            nullptr, &state, &announcement)));
    ScriptedPrompts prompts(answer);
    CheckVersionAndUpdate(announcement, program_, L"0908213", &state, nullptr);
    // The prompts object ends with this call, so its texts are copied out; asked_ holds those of
    // the latest check only.
    asked_ = prompts.asked();
    return state;
  }

  // Besides the contents, this rules out six leftovers: a new file, a backup and a signature for
  // both the program and the module.
  void ExpectOldFilesOnly() {
    EXPECT_EQ(test::ReadTestFile(program_), CarrierBytes(L"0908213"));
    EXPECT_EQ(test::ReadTestFile(module_), "the old window module");
    for (const std::wstring& file : {program_, module_}) {
      for (const wchar_t* suffix : {L"_new", L"_bak", L"_new.sig"}) EXPECT_FALSE(sys::PathExists(file + suffix)) << suffix;
    }
  }

  // The search is by substring, so a request for "/new.sig" or "/window.sig" counts as a download
  // too.
  bool DownloadRequested() const {
    for (const std::string& request : server_.requests()) {
      if (request.find("/new") != std::string::npos || request.find("/window") != std::string::npos) return true;
    }
    return false;
  }

  test::LoopbackServer server_;
  test::TempFolder folder_;
  // Members are initialised in the order of declaration, so folder_ must stay above this one and
  // the paths below.
  test::ScopedEnvironmentVariable admin_{"DPKG_ADMINDIR", test::HostPathOf(folder_ / L"admin")};
  std::wstring program_ = folder_ / L"bin\\noxwatch";
  std::wstring module_ = folder_ / L"bin\\noxwatch-window.so";
  // SetUp does not write this list; without it the program counts as unpackaged, which the
  // replacing tests rely on.
  std::wstring list_ = folder_ / L"admin\\info\\noxwatch.list";
  int announcements_ = 0;
  std::vector<std::wstring> asked_;
};

TEST_F(ProgramUpdateTest, AProgramListedAmongThePackagesFilesIsOwnedByThePackage) {
  const std::string program = test::HostPathOf(program_);
  const std::string folder = program.substr(0, program.rfind('/'));
  const struct {
    const char* name;
    const char* list;  // null: no list
    // The row "another file listed" ends in the program's path plus an "x", so matching only the
    // start of a line would wrongly pass as owned.
    std::string lines;
    bool owned;
  } cases[] = {
      {"listed", "noxwatch.list", "/.\n" + folder + "\n" + program + "\n" + folder + "/noxwatch-window.so\n", true},
      // Through a link in a folder of the listed path, as with /bin and /usr/bin.
      {"listed through a link", "noxwatch.list", folder + "/../link/noxwatch\n", true},
      {"another file listed", "noxwatch.list", folder + "\n" + folder + "/noxwatch-window.so\n" + program + "x\n", false},
      {"in another package's list", "other.list", program + "\n", false},
      {"no list", nullptr, "", false},
  };
  // The link lies beside bin and its relative target is resolved from there, so link/noxwatch and
  // bin/noxwatch are the same file.
  ASSERT_EQ(symlink("bin", (folder + "/../link").c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    static_cast<void>(sys::RemoveFile(list_));
    if (c.list != nullptr) {
      ASSERT_TRUE(test::WriteTestFile(folder_ / (L"admin\\info\\" + sys::AnsiToWide(c.list)), c.lines));
    }
    EXPECT_EQ(sys::IsOwnedByPackage(program_), c.owned);
    // The list may be other.list, which the removal of list_ at the top of the loop would leave
    // for the next case.
    if (c.list != nullptr) static_cast<void>(sys::RemoveFile(folder_ / (L"admin\\info\\" + sys::AnsiToWide(c.list))));
  }
}

TEST_F(ProgramUpdateTest, APackagedProgramOnlyTellsOfTheNewerBuild) {
  ASSERT_TRUE(test::WriteTestFile(list_, test::HostPathOf(program_) + "\n"));
  // The scripted answer is yes, yet the outcome is declined: ownership decides, not the answer.
  EXPECT_EQ(Check(true, sys::kAnswerYes), kUpdateDeclined);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_NE(asked_[0].find(L"软件包管理器"), std::wstring::npos);
  EXPECT_NE(asked_[0].find(L"0908214"), std::wstring::npos);
  EXPECT_FALSE(DownloadRequested());
  ExpectOldFilesOnly();
}

TEST_F(ProgramUpdateTest, TheProgramAndItsWindowModuleAreReplacedTogether) {
  EXPECT_EQ(Check(true, sys::kAnswerYes), kUpdateDownloading);
  EXPECT_EQ(test::ReadTestFile(program_), CarrierBytes(L"0908214"));
  EXPECT_EQ(test::ReadTestFile(module_), CarrierBytes(L"0908213"));
  EXPECT_EQ(test::ReadTestFile(program_ + L"_bak"), CarrierBytes(L"0908213"));
  EXPECT_EQ(test::ReadTestFile(module_ + L"_bak"), "the old window module");
  EXPECT_FALSE(sys::PathExists(program_ + L"_new"));
  EXPECT_FALSE(sys::PathExists(module_ + L"_new"));
}

TEST_F(ProgramUpdateTest, WithoutItsWindowModuleOrWhenAMoveFailsNeitherIsReplaced) {
  EXPECT_EQ(Check(false, sys::kAnswerYes), kUpdateDownloadFailed);
  ExpectOldFilesOnly();
  // The moves: the program and the module to their backups, then the new files into place.
  for (const int failing_move : {1, 2, 3, 4}) {
    SCOPED_TRACE(failing_move);
    // With failing_move 3, both old files are already in their backups, so they must be moved back
    // for the check below to hold. Each round also needs the old files in place to start from.
    sys::ScopedFault move_fails(sys::FaultOp::kMoveFile, failing_move, false, 19);
    EXPECT_EQ(Check(true, sys::kAnswerYes), kUpdateSwapFailed);
    ExpectOldFilesOnly();
  }
}

}  // namespace
}  // namespace nox::update
