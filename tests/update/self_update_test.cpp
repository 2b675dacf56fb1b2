// The signed announcement and the version check, against a loopback server that serves signed,
// unsigned, foreign-signed, expired, captive-portal and rollback announcements and signed,
// unsigned, wrongly signed, other-build, other-digest and cut-short files; and the new build's
// "/u" handling against real processes.
#include "update/self_update.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "support/loopback_server.h"
#include "support/sleepers.h"
#include "support/temp_folder.h"
#include "sys/codepage.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/processes.h"
#include "sys/program_build.h"
#include "sys/prompts.h"
#include "sys/registry.h"
#include "update/update_config.h"
#include "update/update_fixture.h"

namespace nox::update {
namespace {

using test::LoopbackServer;
using test_support::AnnounceFile;
using test_support::AnnouncementText;
using test_support::CarrierBytes;
using test_support::kFarExpiry;
using test_support::kPastExpiry;
using test_support::Ok;
using test_support::ScriptedPrompts;
using test_support::ServeAnnouncement;

constexpr wchar_t kOwnBuild[] = L"0908213";
constexpr wchar_t kNewBuild[] = L"0908214";

class SelfUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallProgram(kOwnBuild); }

  void InstallProgram(const std::wstring& build) {
    own_build_ = build;
    old_program_ = CarrierBytes(build);
    ASSERT_FALSE(old_program_.empty());
    ASSERT_TRUE(test::WriteTestFile(program_, old_program_));
  }

  // The lines of [MyUpDate] that announce `build` as the file at `path`, whose bytes are
  // announced as `announced_bytes`.
  std::string Announce(const std::string& build, const std::string& path, const std::string& announced_bytes) {
    return "Build=" + build + "\r\n" + AnnounceFile("Exe", server_.AddressWithPort(path), announced_bytes);
  }

  // Serves `text` at `path` signed by `key` (none when empty), fetches it and, when it is read,
  // runs the check with `answer`.
  std::int32_t Check(const std::string& path, const std::string& text, const std::wstring& key, int answer) {
    ServeAnnouncement(server_, path, text, key);
    ScriptedPrompts prompts(answer);
    std::atomic<std::int32_t> state{kUpdateChecking};
    Announcement announcement;
    if (Succeeded(FetchAnnouncement(sys::AnsiToWide(server_.AddressWithPort(path)), config_, nullptr, &state,
                                    &announcement))) {
      CheckVersionAndUpdate(announcement, program_, own_build_, &state, nullptr);
    }
    asked_ = prompts.asked().size();
    return state;
  }

  void ExpectOldProgramOnly() {
    EXPECT_EQ(test::ReadTestFile(program_), old_program_);
    for (const wchar_t* suffix : {L"_new", L"_bak", L"_new.sig"}) EXPECT_FALSE(sys::PathExists(program_ + suffix)) << suffix;
    EXPECT_FALSE(sys::PathExists(config_ + L".sig"));
  }

  LoopbackServer server_;
  test::TempFolder folder_;
  std::wstring program_ = folder_ / L"noxwatch.exe";
  std::wstring config_ = folder_ / L"udconf.ini";
  std::wstring own_build_;
  std::string old_program_;
  std::size_t asked_ = 0;
};

TEST_F(SelfUpdateTest, ASignedFileOfTheAnnouncedBuildIsSwappedIn) {
  server_.Serve("/new.exe", Ok(CarrierBytes(kNewBuild)));
  server_.Serve("/new.exe.sig", Ok(CarrierBytes(kNewBuild, L".sig")));
  ASSERT_TRUE(test::WriteTestFile(program_ + L"_bak", "a former backup"));
  const std::string text = AnnouncementText(kFarExpiry, Announce("0908214", "/new.exe", CarrierBytes(kNewBuild)));
  EXPECT_EQ(Check("/udconf.ini", text, L"release", sys::kAnswerYes), kUpdateDownloading);
  EXPECT_EQ(asked_, 1u);
  EXPECT_EQ(test::ReadTestFile(program_), CarrierBytes(kNewBuild));
  EXPECT_EQ(test::ReadTestFile(program_ + L"_bak"), old_program_);
  EXPECT_FALSE(sys::PathExists(program_ + L"_new"));
  EXPECT_FALSE(sys::PathExists(program_ + L"_new.sig"));
  EXPECT_FALSE(sys::PathExists(config_ + L".sig"));
  std::wstring build;
  EXPECT_EQ(sys::ReadProgramBuild(program_, &build), kOk);
  EXPECT_EQ(build, kNewBuild);
}

// Whatever a man in the middle serves, the check ends in a state the page shows, the program
// file stays the old one and nothing of the download is left.
TEST_F(SelfUpdateTest, EveryAnnouncementOrFileThatIsNotTheSignedNewerBuildLeavesTheOldProgram) {
  const std::string newer = CarrierBytes(kNewBuild);
  const std::string older = CarrierBytes(kOwnBuild);
  server_.Serve("/new.exe", Ok(newer));
  server_.Serve("/new.exe.sig", Ok(CarrierBytes(kNewBuild, L".sig")));
  server_.Serve("/unsigned.exe", Ok(newer));
  server_.Serve("/other-key.exe", Ok(newer));
  server_.Serve("/other-key.exe.sig", Ok(CarrierBytes(kNewBuild, L".othersig")));
  server_.Serve("/older.exe", Ok(older));
  server_.Serve("/older.exe.sig", Ok(CarrierBytes(kOwnBuild, L".sig")));
  server_.Serve("/cut-short.exe", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(newer.size()) + "\r\n\r\n" +
                                      newer.substr(0, newer.size() / 2));
  server_.Serve("/cut-short.exe.sig", Ok(CarrierBytes(kNewBuild, L".sig")));
  const std::string portal = "<html><body><form action=\"/login\">Sign in to use this network</form></body></html>";
  server_.Serve("/portal.ini.sig", Ok(portal));
  std::string wrong_digest = newer;
  wrong_digest[wrong_digest.size() / 2] ^= 1;
  const struct {
    const char* name;
    const wchar_t* own_build;
    std::string text;
    const wchar_t* key;  // the announcement's signer; empty: not signed
    std::int32_t state;
    bool asked;
  } cases[] = {
      // Rollback: an older build, its file with its own valid signature.
      {"older build, signed", kNewBuild, AnnouncementText(kFarExpiry, Announce("0908213", "/older.exe", older)), L"release",
       kUpdateNewest, false},
      {"older build, unsigned", kNewBuild, AnnouncementText(kFarExpiry, Announce("0908213", "/older.exe", older)), L"",
       kUpdateDownloadFailed, false},
      // Builds are numbers: a text that sorts after the own build is no newer build.
      {"older build, larger text", kNewBuild, AnnouncementText(kFarExpiry, Announce("908213", "/older.exe", older)),
       L"release", kUpdateNewest, false},
      {"own build", kOwnBuild, AnnouncementText(kFarExpiry, Announce("0908213", "/older.exe", older)), L"release",
       kUpdateNewest, false},
      // Replay of a signed announcement once it has expired.
      {"expired", kOwnBuild, AnnouncementText(kPastExpiry, Announce("0908214", "/new.exe", newer)), L"release",
       kUpdateDownloadFailed, false},
      {"no expiry", kOwnBuild, "[MyUpDate]\r\n" + Announce("0908214", "/new.exe", newer), L"release",
       kUpdateDownloadFailed, false},
      {"unsigned", kOwnBuild, AnnouncementText(kFarExpiry, Announce("0908214", "/new.exe", newer)), L"",
       kUpdateDownloadFailed, false},
      {"other key", kOwnBuild, AnnouncementText(kFarExpiry, Announce("0908214", "/new.exe", newer)), L"other",
       kUpdateDownloadFailed, false},
      {"build not a number", kOwnBuild, AnnouncementText(kFarExpiry, Announce("0908214b", "/new.exe", newer)),
       L"release", kUpdateDownloadFailed, false},
      // Files: each refused after the question.
      {"file of another digest", kOwnBuild, AnnouncementText(kFarExpiry, Announce("0908214", "/new.exe", wrong_digest)),
       L"release", kUpdateDownloadFailed, true},
      {"file of another size", kOwnBuild, AnnouncementText(kFarExpiry, Announce("0908214", "/new.exe", newer + "x")),
       L"release", kUpdateDownloadFailed, true},
      {"file unsigned", kOwnBuild, AnnouncementText(kFarExpiry, Announce("0908214", "/unsigned.exe", newer)), L"release",
       kUpdateDownloadFailed, true},
      {"file signed by another key", kOwnBuild,
       AnnouncementText(kFarExpiry, Announce("0908214", "/other-key.exe", newer)), L"release", kUpdateDownloadFailed, true},
      // Validly signed and announced with its digest, but not of the announced build.
      {"file of another build", kOwnBuild, AnnouncementText(kFarExpiry, Announce("0908215", "/older.exe", older)),
       L"release", kUpdateDownloadFailed, true},
      {"file cut short", kOwnBuild, AnnouncementText(kFarExpiry, Announce("0908214", "/cut-short.exe", newer)),
       L"release", kUpdateDownloadFailed, true},
      {"file announced without its digest", kOwnBuild,
       AnnouncementText(kFarExpiry, "Build=0908214\r\nExe=" + server_.AddressWithPort("/new.exe") + "\r\n"), L"release",
       kUpdateDownloadFailed, true},
  };
  int path_number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstallProgram(c.own_build);
    ASSERT_TRUE(test::WriteTestFile(program_ + L"_new", "a former download"));
    const std::string path = "/udconf" + std::to_string(++path_number) + ".ini";
    EXPECT_EQ(Check(path, c.text, c.key, sys::kAnswerYes), c.state);
    EXPECT_EQ(asked_, c.asked ? 1u : 0u);
    if (!c.asked) static_cast<void>(sys::RemoveFile(program_ + L"_new"));
    ExpectOldProgramOnly();
  }
  // A captive portal answers every address with its page, the signature's too.
  server_.Serve("/portal.ini", Ok(portal));
  std::atomic<std::int32_t> state{kUpdateChecking};
  Announcement announcement;
  EXPECT_TRUE(Failed(FetchAnnouncement(sys::AnsiToWide(server_.AddressWithPort("/portal.ini")), config_, nullptr,
                                       &state, &announcement)));
  EXPECT_EQ(state, kUpdateDownloadFailed);
  EXPECT_FALSE(sys::PathExists(config_));
}

TEST_F(SelfUpdateTest, NoIsDeclined) {
  const std::string text = AnnouncementText(kFarExpiry, Announce("0908214", "/new.exe", CarrierBytes(kNewBuild)));
  EXPECT_EQ(Check("/udconf.ini", text, L"release", sys::kAnswerNo), kUpdateDeclined);
  EXPECT_EQ(asked_, 1u);
  for (const std::string& request : server_.requests()) EXPECT_EQ(request.find("/new.exe"), std::string::npos) << request;
  ExpectOldProgramOnly();
}

TEST_F(SelfUpdateTest, AFailedSwapKeepsTheProgramFile) {
  server_.Serve("/new.exe", Ok(CarrierBytes(kNewBuild)));
  server_.Serve("/new.exe.sig", Ok(CarrierBytes(kNewBuild, L".sig")));
  const std::string text = AnnouncementText(kFarExpiry, Announce("0908214", "/new.exe", CarrierBytes(kNewBuild)));
  for (const int failing_move : {1, 2}) {
    SCOPED_TRACE(failing_move);
    ServeAnnouncement(server_, "/udconf.ini", text, L"release");
    std::atomic<std::int32_t> state{kUpdateChecking};
    Announcement announcement;
    ASSERT_TRUE(Succeeded(FetchAnnouncement(sys::AnsiToWide(server_.AddressWithPort("/udconf.ini")), config_, nullptr,
                                            &state, &announcement)));
    ScriptedPrompts prompts(sys::kAnswerYes);
    sys::ScopedFault move_fails(sys::FaultOp::kMoveFile, failing_move, false, 19);
    CheckVersionAndUpdate(announcement, program_, kOwnBuild, &state, nullptr);
    EXPECT_EQ(state, kUpdateSwapFailed);
    ExpectOldProgramOnly();
  }
}

TEST_F(SelfUpdateTest, TheAnnouncementComesThroughTheFallbackOrTheCheckEndsAsFailed) {
  const std::wstring address = sys::AnsiToWide(server_.AddressWithPort("/udconf.ini"));
  ServeAnnouncement(server_, "/udconf.ini", AnnouncementText(kFarExpiry, "Build=0908214\r\n"), L"release");
  std::atomic<std::int32_t> state{kUpdateChecking};
  Announcement announcement;
  // The port in the address defeats the program's own client; the platform's downloader follows it.
  EXPECT_TRUE(Succeeded(FetchAnnouncement(address, config_, nullptr, &state, &announcement)));
  EXPECT_EQ(announcement.build, L"0908214");
  EXPECT_EQ(announcement.build_number, 908214u);
  EXPECT_FALSE(announcement.program.complete);
  EXPECT_FALSE(sys::PathExists(config_ + L".sig"));
  // The version check goes on from here and sets the state itself.
  EXPECT_EQ(state, kUpdateChecking);
  // A configuration left from an earlier start is no answer from the server.
  sys::ScopedFault no_fallback(sys::FaultOp::kUrlDownload, 1, true, 12029);
  EXPECT_TRUE(Failed(FetchAnnouncement(address, config_, nullptr, &state, &announcement)));
  EXPECT_EQ(state, kUpdateDownloadFailed);
  EXPECT_FALSE(sys::PathExists(config_));
}

// Whatever keeps the configuration away, the page leaves "checking" for "download failed".
TEST_F(SelfUpdateTest, AConfigurationThatCannotBeFetchedEndsTheCheckAsFailed) {
  std::string unanswered;
  {
    LoopbackServer gone;
    unanswered = gone.AddressWithPort("/udconf.ini");
  }
  server_.Serve("/refused.ini", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!");
  server_.ServeEndless("/endless.ini", "HTTP/1.0 200 OK\r\n\r\n", "[MyUpDate]\r\n");
  const struct {
    const char* name;
    std::string address;
  } cases[] = {
      {"nobody answers", unanswered},
      {"refused", server_.AddressWithPort("/refused.ini")},
      {"past the configuration's size limit", server_.AddressWithPort("/endless.ini")},
  };
  for (const auto& c : cases) {
    std::atomic<std::int32_t> state{kUpdateChecking};
    Announcement announcement;
    EXPECT_TRUE(Failed(FetchAnnouncement(sys::AnsiToWide(c.address), config_, nullptr, &state, &announcement)))
        << c.name;
    EXPECT_EQ(state, kUpdateDownloadFailed) << c.name;
    EXPECT_FALSE(sys::PathExists(config_)) << c.name;
  }
}

TEST(UpdateConfigTest, TheBuiltInAddressNamesAReservedHostUnlessConfigured) {
  static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, kUpdateSettingsKey));
  EXPECT_EQ(ConfigurationAddress(), L"http:\\\\update.example/qeldk/usb/prockillconfig.txt");
  sys::RegistryKey key;
  ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kUpdateSettingsKey, &key), kOk);
  ASSERT_EQ(key.SetString(kConfigAddressValue, L"http://127.0.0.1:8080/udconf.ini"), kOk);
  EXPECT_EQ(ConfigurationAddress(), L"http://127.0.0.1:8080/udconf.ini");
  key = sys::RegistryKey();
  EXPECT_EQ(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, kUpdateSettingsKey), kOk);
}

class FinishUpdateTest : public ::testing::Test {
 protected:
  void TearDown() override { sleepers_.EndAll(); }

  test::Sleepers sleepers_;
  test::TempFolder folder_;
  std::wstring program_ = folder_ / L"noxwatch.exe";
};

TEST_F(FinishUpdateTest, EndsTheOldProgramAndRemovesItsBackup) {
  // The old program runs from the file that the swap then renamed to the backup.
  const std::uint32_t old_id = sleepers_.Start(program_);
  ASSERT_NE(old_id, 0u);
  ASSERT_EQ(sys::MoveFileTo(program_, program_ + L"_bak", false), kOk);
  ScriptedPrompts prompts(sys::kAnswerOk);
  EXPECT_EQ(FinishUpdate({L"noxwatch", L"/u", std::to_wstring(old_id)}, program_), kOk);
  EXPECT_EQ(prompts.asked(), std::vector<std::wstring>{L"当前专杀升级为最新版本！"});
  EXPECT_FALSE(sys::PathExists(program_ + L"_bak"));
  std::wstring image;
  EXPECT_TRUE(test::WaitFor([&] { return Failed(sys::GetProcessImagePath(old_id, &image)); }));
}

TEST_F(FinishUpdateTest, LeavesOtherProcessesAndTheBackupAlone) {
  const std::uint32_t other_id = sleepers_.Start(folder_ / L"other.exe");
  ASSERT_NE(other_id, 0u);
  ASSERT_TRUE(test::WriteTestFile(program_ + L"_bak", "backup"));
  ScriptedPrompts prompts(sys::kAnswerOk);
  const struct {
    std::vector<std::wstring> arguments;
  } cases[] = {
      {{L"noxwatch", L"/u", std::to_wstring(other_id)}},
      {{L"noxwatch", L"/u", L"4"}},
      {{L"noxwatch", L"/u", L"0", L"/u", std::to_wstring(other_id)}},
      {{L"noxwatch", L"/U", std::to_wstring(other_id)}},
      {{L"noxwatch", L"/u"}},
      {{L"noxwatch", L"/report", L"r.json"}},
      {{L"noxwatch", L"/u", std::to_wstring(sys::CurrentProcessId())}},
  };
  for (const auto& c : cases) EXPECT_EQ(FinishUpdate(c.arguments, program_), kFalse);
  EXPECT_TRUE(prompts.asked().empty());
  EXPECT_TRUE(sys::PathExists(program_ + L"_bak"));
  std::wstring image;
  EXPECT_EQ(sys::GetProcessImagePath(other_id, &image), kOk);
}

}  // namespace
}  // namespace nox::update
