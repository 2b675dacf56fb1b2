// Windows XP has no GetTickCount64, yet the threads runtime that the i686 program links
// statically imports it, which would stop the program from loading there. This file
// supplies that import itself: the system's function where there is one, else the 32-bit
// tick count, which is all the runtime needs for its relative timeouts.
#include <windows.h>

#if defined(__i386__)

namespace {

ULONGLONG WINAPI TickCount64() {
  // Looked up on each call: no static guard, whose lock could itself wait on a timeout.
  using Function = ULONGLONG(WINAPI*)();
  const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetTickCount64");
  const auto system_function = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
  return system_function != nullptr ? system_function() : ::GetTickCount();
}

}  // namespace

// The import slot that callers of GetTickCount64 jump through (the i686 import symbol).
extern "C" ULONGLONG(WINAPI* nox_tick_count64_import)() __asm__("__imp__GetTickCount64@0");
ULONGLONG(WINAPI* nox_tick_count64_import)() = TickCount64;

#endif
