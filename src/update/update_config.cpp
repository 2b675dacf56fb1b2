#include "update/update_config.h"

#include <vector>

#include "detect/signature_resources.h"
#include "sys/codepage.h"
#include "sys/registry.h"
#include "sys/special_folders.h"
#include "sys/system_paths.h"

namespace nox::update {
namespace {
// The decoded address lies in a zeroed buffer of this size: longer text is cut there.
constexpr std::size_t kAddressBufferBytes = 232;
}  // namespace

std::wstring ConfigurationAddress() {
  sys::RegistryKey key;
  std::wstring configured;
  if (Succeeded(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kUpdateSettingsKey, false, &key)) &&
      Succeeded(key.QueryString(kConfigAddressValue, &configured)) && !configured.empty()) {
    return configured;
  }
  std::vector<std::uint8_t> bytes = HexToBytes(kBuiltInConfigAddressHex);
  if (bytes.size() >= kAddressBufferBytes) bytes.resize(kAddressBufferBytes - 1);
  std::string text(bytes.begin(), bytes.end());
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return sys::AnsiToWide(text);
}

Status ConfigurationPath(std::wstring* path) {
  std::wstring folder;
  if (Failed(sys::GetSpecialFolder(sys::SpecialFolder::kAppData, &folder))) {
    const Status status = sys::GetLocalDataFolder(&folder);
    if (Failed(status)) return status;
  }
  *path = folder + L"\\udconf.ini";
  return kOk;
}

}  // namespace nox::update
