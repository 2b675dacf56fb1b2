#include "settings/install_registration.h"

#include <cstdint>

#include "sys/path_rules.h"
#include "sys/registry.h"

namespace nox {
namespace {

// The install key is addressed with this spelling at start; names ignore case.
constexpr wchar_t kStartupInstallKey[] = L"SOFTWARE\\Vardenic\\Noxwatch";
constexpr wchar_t kRanValue[] = L"noxwatch.exe";
constexpr wchar_t kFirstRunDoneValue[] = L"KillRunOnceComplete";
constexpr wchar_t kPathValue[] = L"Path";

}  // namespace

Status RegisterInstall(const std::wstring& program) {
  sys::RegistryKey key;
  if (const Status opened = sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kStartupInstallKey, &key);
      Failed(opened)) {
    return opened;
  }
  std::uint32_t value = 0;
  if (Failed(key.QueryDword(kRanValue, &value)) || value != 1) static_cast<void>(key.SetDword(kRanValue, 1));
  value = 0;
  const bool first_run = Failed(key.QueryDword(kFirstRunDoneValue, &value)) || value == 0;
  if (first_run) static_cast<void>(key.SetDword(kFirstRunDoneValue, 1));
  static_cast<void>(key.SetString(kPathValue, std::wstring(ParentPart(program))));
  return first_run ? kOk : kFalse;
}

}  // namespace nox
