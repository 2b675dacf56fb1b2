// The Windows test environment: the runner script has mapped E: as a removable drive, so
// only the process's error mode is set here, so that a missing disk fails a call instead
// of waiting on a dialog.
#include "support/test_environment.h"

#include <windows.h>

namespace nox::test {

void PrepareTestEnvironment() { ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

std::wstring RemovableTestRoot() { return L"E:\\"; }

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace nox::test
