// Kernel-driver services through the service control manager.
#include "sys/services.h"

#include <windows.h>

#include "sys/fault.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  ~ServiceHandle() {
    if (handle_ != nullptr) ::CloseServiceHandle(handle_);
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  SC_HANDLE get() const { return handle_; }

 private:
  SC_HANDLE handle_;
};

}  // namespace

Status InstallKernelDriverService(const std::wstring& name, const std::wstring& image_path, const std::wstring& group,
                                  std::uint32_t start_type) {
  if (CheckFault(FaultOp::kRegistryWrite)) return win32::LastErrorStatus();
  const ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (manager.get() == nullptr) return win32::LastErrorStatus();
  const ServiceHandle existing(::OpenServiceW(manager.get(), name.c_str(), SERVICE_ALL_ACCESS));
  if (existing.get() != nullptr) {
    const BOOL changed = ::ChangeServiceConfigW(existing.get(), SERVICE_KERNEL_DRIVER, start_type, SERVICE_ERROR_NORMAL,
                                                image_path.c_str(), group.c_str(), nullptr, nullptr, nullptr,
                                                nullptr, nullptr);
    return changed ? kOk : win32::LastErrorStatus();
  }
  const ServiceHandle created(::CreateServiceW(manager.get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                               SERVICE_KERNEL_DRIVER, start_type, SERVICE_ERROR_NORMAL,
                                               image_path.c_str(), group.c_str(), nullptr, nullptr, nullptr, nullptr));
  return created.get() != nullptr ? kOk : win32::LastErrorStatus();
}

}  // namespace nox::sys
