// Reading the announcement: only the release key's signature of the very bytes, only before
// its expiry, builds as numbers, and each file's entry complete or never downloaded.
#include "update/announcement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/test_signer.h"
#include "update/signed_download.h"
#include "update/update_fixture.h"

namespace nox::update {
namespace {

using test_support::AnnounceFile;
using test_support::AnnouncementText;

// 2030-06-01T12:00:00Z, the time every case is read at.
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days{std::chrono::year{2030} / 6 / 1} + std::chrono::hours{12};

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

Status Read(const std::string& text, const std::string& signature, Announcement* announcement) {
  const std::vector<std::uint8_t> key(ReleasePublicKey().begin(), ReleasePublicKey().end());
  return ReadAnnouncement(Bytes(text), Bytes(signature), key, kNow, announcement);
}

TEST(AnnouncementTest, OnlyASignedAnnouncementBeforeItsExpiryWithANumberForItsBuildIsRead) {
  const std::string program = AnnounceFile("Exe", "http://127.0.0.1/n.exe", "new program");
  const std::string good = AnnouncementText("2030-06-01T12:00:01Z", "Build=0908214\r\n" + program);
  const struct {
    const char* name;
    std::string text;
    std::string signature;  // empty: the release key's signature of `text`
    bool read;
  } cases[] = {
      {"signed, a second before its expiry", good, "", true},
      {"expired this very second", AnnouncementText("2030-06-01T12:00:00Z", "Build=0908214\r\n" + program), "", false},
      {"expired years ago", AnnouncementText("2001-01-01T00:00:00Z", "Build=0908214\r\n" + program), "", false},
      {"an expiry of another form", AnnouncementText("2030-06-02", "Build=0908214\r\n" + program), "", false},
      {"an expiry on no day", AnnouncementText("2030-02-30T00:00:00Z", "Build=0908214\r\n" + program), "", false},
      {"no expiry", "[MyUpDate]\r\nBuild=0908214\r\n" + program, "", false},
      {"no build", AnnouncementText("2031-01-01T00:00:00Z", program), "", false},
      {"a build of letters", AnnouncementText("2031-01-01T00:00:00Z", "Build=09082I4\r\n" + program), "", false},
      {"a build past eighteen digits", AnnouncementText("2031-01-01T00:00:00Z", "Build=1234567890123456789\r\n"), "",
       false},
      {"signed by another key", good, test::SignWithTestKey(good, L"other"), false},
      {"the signature of other bytes", good, test::SignWithTestKey(good + " ", L"release"), false},
      {"bytes added after signing", good + "[MyUpDate]\r\nBuild=0908299\r\n", test::SignWithTestKey(good, L"release"),
       false},
      {"no signature", good, std::string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string signature =
        c.signature.empty() && std::string(c.name) != "no signature" ? test::SignWithTestKey(c.text, L"release") : c.signature;
    ASSERT_FALSE(test::SignWithTestKey(c.text, L"release").empty());
    Announcement announcement;
    EXPECT_EQ(Succeeded(Read(c.text, signature, &announcement)), c.read);
  }
  Announcement announcement;
  ASSERT_EQ(Read(good, test::SignWithTestKey(good, L"release"), &announcement), kOk);
  EXPECT_EQ(announcement.build, L"0908214");
  EXPECT_EQ(announcement.build_number, 908214u);
  EXPECT_EQ(announcement.program.address, L"http://127.0.0.1/n.exe");
  EXPECT_EQ(announcement.program.size, 11u);
  EXPECT_TRUE(announcement.program.complete);
  // A build without the release key reads nothing.
  EXPECT_EQ(ReadAnnouncement(Bytes(good), Bytes(test::SignWithTestKey(good, L"release")), {}, kNow, &announcement), kFail);
}

TEST(AnnouncementTest, AFileIsCompleteOnlyWithItsAddressDigestAndASizeUpToTheCeiling) {
  const std::string digest(64, 'a');
  const struct {
    const char* name;
    std::string lines;
    bool complete;
  } cases[] = {
      {"all three", "Dll=http://h/d\r\nDllSha256=" + digest + "\r\nDllSize=5\r\n", true},
      {"keys in another case", "dll=http://h/d\r\nDLLSHA256=" + digest + "\r\ndllsize=5\r\n", true},
      {"no address", "DllSha256=" + digest + "\r\nDllSize=5\r\n", false},
      {"no digest", "Dll=http://h/d\r\nDllSize=5\r\n", false},
      {"a short digest", "Dll=http://h/d\r\nDllSha256=" + digest.substr(1) + "\r\nDllSize=5\r\n", false},
      {"a digest not in hexadecimal", "Dll=http://h/d\r\nDllSha256=" + std::string(64, 'g') + "\r\nDllSize=5\r\n", false},
      {"no size", "Dll=http://h/d\r\nDllSha256=" + digest + "\r\n", false},
      {"size zero", "Dll=http://h/d\r\nDllSha256=" + digest + "\r\nDllSize=0\r\n", false},
      {"size at the ceiling", "Dll=http://h/d\r\nDllSha256=" + digest + "\r\nDllSize=" + std::to_string(kMaxProgramFileBytes) + "\r\n",
       true},
      {"size past the ceiling",
       "Dll=http://h/d\r\nDllSha256=" + digest + "\r\nDllSize=" + std::to_string(kMaxProgramFileBytes + 1) + "\r\n", false},
      {"a negative size", "Dll=http://h/d\r\nDllSha256=" + digest + "\r\nDllSize=-5\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = AnnouncementText("2031-01-01T00:00:00Z", "Build=1\r\n", c.lines);
    Announcement announcement;
    ASSERT_EQ(Read(text, test::SignWithTestKey(text, L"release"), &announcement), kOk);
    EXPECT_EQ(announcement.rescue_files[1].complete, c.complete);
    // Each key stands for its own file only.
    EXPECT_FALSE(announcement.rescue_files[0].complete);
    EXPECT_FALSE(announcement.rescue_files[2].complete);
    EXPECT_FALSE(announcement.program.complete);
  }
}

}  // namespace
}  // namespace nox::update
