// What the update tests share: the announced builds made beside the test executable with their
// signatures, announcements signed by the tests' keys, a loopback server to fetch them from,
// and the answer given to the update's question.
#pragma once

#include <string>
#include <vector>

#include "support/loopback_server.h"
#include "support/temp_folder.h"

namespace nox::update::test_support {

// The file of the build stand-in carrying `build` ("0908213" or "0908214"), and its
// signatures by the tests' release key (".sig") and by another key (".othersig").
std::wstring CarrierPath(const std::wstring& build);
std::string CarrierBytes(const std::wstring& build, const std::wstring& suffix = L"");

// Expiry times: one that every test run lies before, and one that it lies after.
inline constexpr char kFarExpiry[] = "2099-12-31T23:59:59Z";
inline constexpr char kPastExpiry[] = "2001-01-01T00:00:00Z";

// The lines that announce `bytes` at `address` under `key` (Exe, Dll, Cfg, Window): the
// address, the digest of the bytes and their size.
std::string AnnounceFile(const std::string& key, const std::string& address, const std::string& bytes);

// An announcement that expires at `expires`, with the given lines in [MyUpDate] and, when not
// empty, in [UpDate].
std::string AnnouncementText(const std::string& expires, const std::string& my_update, const std::string& rescue = "");

// Serves `text` at `path` with its signature by the tests' key `key` at `path` + ".sig"; no
// signature for an empty key.
void ServeAnnouncement(test::LoopbackServer& server, const std::string& path, const std::string& text,
                       const std::wstring& key);

// A whole response of status 200 with `body`.
std::string Ok(const std::string& body);

// Answers every question with `answer` while it lives and keeps what was asked.
class ScriptedPrompts {
 public:
  explicit ScriptedPrompts(int answer);
  ~ScriptedPrompts();
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;
  static std::vector<std::wstring>& asked();
};

}  // namespace nox::update::test_support
