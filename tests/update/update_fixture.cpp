#include "update/update_fixture.h"

#include "detect/sha256.h"
#include "support/test_signer.h"
#include "sys/path_rules.h"
#include "sys/prompts.h"
#include "sys/system_paths.h"

namespace nox::update::test_support {
namespace {
int g_answer = 0;
}  // namespace

std::wstring CarrierPath(const std::wstring& build) {
  std::wstring program;
  static_cast<void>(sys::GetProgramPath(&program));
  return JoinPath(ParentPart(program), L"nox_test_build_" + build + L"" NOX_TEST_BUILD_SUFFIX);
}

std::string CarrierBytes(const std::wstring& build, const std::wstring& suffix) {
  return test::ReadTestFile(CarrierPath(build) + suffix);
}

std::string AnnounceFile(const std::string& key, const std::string& address, const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : Sha256Of({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return key + "=" + address + "\r\n" + key + "Sha256=" + hex + "\r\n" + key + "Size=" + std::to_string(bytes.size()) +
         "\r\n";
}

std::string AnnouncementText(const std::string& expires, const std::string& my_update, const std::string& rescue) {
  return "[Announcement]\r\nExpires=" + expires + "\r\n[MyUpDate]\r\n" + my_update +
         (rescue.empty() ? "" : "[UpDate]\r\n" + rescue);
}

void ServeAnnouncement(test::LoopbackServer& server, const std::string& path, const std::string& text,
                       const std::wstring& key) {
  server.Serve(path, Ok(text));
  if (!key.empty()) server.Serve(path + ".sig", Ok(test::SignWithTestKey(text, key)));
}

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

ScriptedPrompts::ScriptedPrompts(int answer) {
  g_answer = answer;
  asked().clear();
  sys::SetPromptHandler([](const std::wstring& text, const std::wstring&, std::uint32_t) {
    asked().push_back(text);
    return g_answer;
  });
}

ScriptedPrompts::~ScriptedPrompts() { sys::SetPromptHandler(nullptr); }

std::vector<std::wstring>& ScriptedPrompts::asked() {
  static std::vector<std::wstring> texts;
  return texts;
}

}  // namespace nox::update::test_support
