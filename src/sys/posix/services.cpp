// Kernel-driver services on Linux: the service's key in the registry store, with the values
// the service manager writes on Windows.
#include "sys/services.h"

#include "sys/registry.h"

namespace nox::sys {

Status InstallKernelDriverService(const std::wstring& name, const std::wstring& image_path, const std::wstring& group,
                                  std::uint32_t start_type) {
  RegistryKey key;
  Status status = RegistryKey::Create(RegistryRoot::kLocalMachine, std::wstring(kServicesKey) + L"\\" + name, &key);
  if (Failed(status)) return status;
  // A service that exists keeps its display name, as ChangeServiceConfigW leaves it.
  std::wstring display_name;
  if (Failed(key.QueryString(L"DisplayName", &display_name))) status = key.SetString(L"DisplayName", name);
  if (Succeeded(status)) status = key.SetDword(L"Type", kServiceKernelDriver);
  if (Succeeded(status)) status = key.SetDword(L"Start", start_type);
  if (Succeeded(status)) status = key.SetDword(L"ErrorControl", kServiceErrorNormal);
  if (Succeeded(status)) status = key.SetString(L"Group", group);
  if (Succeeded(status)) status = key.SetString(L"ImagePath", image_path, kRegExpandSz);
  return status;
}

}  // namespace nox::sys
