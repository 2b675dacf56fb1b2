// A file's version resource as the system's version library returns it, for the readers of
// its fixed part and of its string table.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "sys/fault.h"
#include "sys/status.h"
#include "sys/win32/win32_status.h"

namespace nox::sys::win32 {

inline Status ReadVersionBlock(const std::wstring& path, std::vector<BYTE>* block) {
  if (CheckFault(FaultOp::kOpenFile)) return LastErrorStatus();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return LastErrorStatus();
  block->assign(size, 0);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, block->data())) return LastErrorStatus();
  return kOk;
}

}  // namespace nox::sys::win32
