// Processes on Windows: Toolhelp snapshots, the first module's path through psapi (Windows XP
// has no QueryFullProcessImageNameW), and termination on a handle whose image was checked.
#include "sys/processes.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "sys/fault.h"
#include "sys/path_rules.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

// PROCESS_ALL_ACCESS as Windows XP defines it; later versions accept it too, while their own
// wider value is refused by XP.
constexpr DWORD kProcessAllAccess = 0x1F0FFF;
constexpr DWORD kPageSize = 0x1000;
constexpr DWORD kUserSpaceEnd = 0x7FFFF000;

// Null, with the last error set, on failure.
HANDLE OpenProcessById(std::uint32_t id) {
  if (CheckFault(FaultOp::kOpenProcess)) return nullptr;
  return ::OpenProcess(kProcessAllAccess, FALSE, id);
}

Status ModulePath(HANDLE process, std::wstring* path) {
  wchar_t buffer[kMaxPath];
  const DWORD n = ::GetModuleFileNameExW(process, nullptr, buffer, kMaxPath);
  if (n == 0) return win32::LastErrorStatus();
  path->assign(buffer, n);
  return kOk;
}

// A bare name is checked against the kernel's image file name, which a 32-bit program can
// read for 64-bit processes too (their module list it cannot read).
Status CheckImage(HANDLE process, std::wstring_view expected) {
  std::wstring image;
  if (expected.find_first_of(L"\\/") != std::wstring_view::npos) {
    const Status status = ModulePath(process, &image);
    if (Failed(status)) return status;
  } else {
    wchar_t buffer[kMaxPath];
    const DWORD n = ::GetProcessImageFileNameW(process, buffer, kMaxPath);
    if (n == 0) return win32::LastErrorStatus();
    image.assign(buffer, n);
  }
  return ImageMatches(image, expected) ? kOk : win32::FailWith(ERROR_ACCESS_DENIED);
}

bool StillActive(HANDLE process) {
  DWORD code = 0;
  return ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

}  // namespace

Status SnapshotProcesses(std::vector<ProcessEntry>* processes) {
  if (CheckFault(FaultOp::kListProcesses)) return win32::LastErrorStatus();
  const win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE) return win32::LastErrorStatus();
  std::vector<ProcessEntry> out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
    out.push_back({entry.th32ProcessID, entry.szExeFile});
  }
  *processes = std::move(out);
  return kOk;
}

Status GetProcessImagePath(std::uint32_t id, std::wstring* path) {
  const win32::UniqueHandle process(OpenProcessById(id));
  if (process.get() == nullptr) return win32::LastErrorStatus();
  return ModulePath(process.get(), path);
}

std::uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

Status EndProcessIfImage(std::uint32_t id, std::wstring_view expected) {
  const win32::UniqueHandle process(OpenProcessById(id));
  if (process.get() == nullptr) return win32::LastErrorStatus();
  const Status status = CheckImage(process.get(), expected);
  if (Failed(status)) return status;
  if (CheckFault(FaultOp::kEndProcess)) return win32::LastErrorStatus();
  if (!::TerminateProcess(process.get(), 0)) return win32::LastErrorStatus();
  return kOk;
}

// Releasing every region it can while the process runs leaves it nothing to run on, so it
// faults and ends; the loop stops as soon as it has.
Status ForceEndProcess(std::uint32_t id, std::wstring_view expected) {
  const win32::UniqueHandle process(OpenProcessById(id));
  if (process.get() == nullptr) return win32::LastErrorStatus();
  const Status status = CheckImage(process.get(), expected);
  if (Failed(status)) return status;
  for (DWORD address = 0; address < kUserSpaceEnd && StillActive(process.get()); address += kPageSize) {
    ::VirtualFreeEx(process.get(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), 0, MEM_RELEASE);
  }
  return kOk;
}

Status EnableTokenPrivilege(const std::wstring& name) {
  if (CheckFault(FaultOp::kAdjustPrivilege)) return win32::LastErrorStatus();
  HANDLE token_handle = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token_handle)) {
    return win32::LastErrorStatus();
  }
  const win32::UniqueHandle token(token_handle);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!::LookupPrivilegeValueW(nullptr, name.c_str(), &privileges.Privileges[0].Luid)) return win32::LastErrorStatus();
  // The call's own result: it also succeeds, with ERROR_NOT_ALL_ASSIGNED, when the account
  // does not hold the privilege; callers go on either way.
  if (!::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) return win32::LastErrorStatus();
  return kOk;
}

}  // namespace nox::sys
