// Web addresses go to the shell, which hands them to the user's browser.
#include <windows.h>
#include <shellapi.h>

#include "sys/fault.h"
#include "sys/program_start.h"

namespace nox::sys {

Status OpenWebAddress(const std::wstring& address) {
  if (CheckFault(FaultOp::kStartProgram)) return StatusFromWin32(GetLastError());
  // Only web addresses: anything else would let the shell open a local file or program.
  if (!IsWebAddress(address)) return StatusFromWin32(ERROR_INVALID_PARAMETER);
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32 ? kOk : kFail;
}

}  // namespace nox::sys
