#include "removal/registry_value_deletion.h"

namespace nox {
namespace {

const wchar_t* RootName(sys::RegistryRoot root) {
  switch (root) {
    case sys::RegistryRoot::kLocalMachine: return L"HKEY_LOCAL_MACHINE";
    case sys::RegistryRoot::kCurrentUser: return L"HKEY_CURRENT_USER";
    case sys::RegistryRoot::kClassesRoot: return L"HKEY_CLASSES_ROOT";
    case sys::RegistryRoot::kUsers: return L"HKEY_USERS";
  }
  return L"";
}

}  // namespace

Status DeleteRegistryValue(const std::wstring& name, sys::RegistryRoot root, const std::wstring& subkey) {
  sys::RegistryKey key;
  if (const Status opened = sys::RegistryKey::Open(root, subkey, true, &key); Failed(opened)) return opened;
  return key.DeleteValue(name);
}

std::wstring RegistryValuePath(sys::RegistryRoot root, const std::wstring& subkey, const std::wstring& name) {
  return std::wstring(RootName(root)) + L"\\" + subkey + L"\\" + name;
}

}  // namespace nox
