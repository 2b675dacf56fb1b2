// Windows starts a program file by its form alone; a file that exists is runnable.
#include "sys/runnable_file.h"

#include <windows.h>

#include "sys/win32/win32_status.h"

namespace nox::sys {

Status MakeRunnable(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? win32::LastErrorStatus() : kOk;
}

}  // namespace nox::sys
