// One running instance on Windows: a named page-file mapping of 4 bytes holding the main
// window's handle, and a named manual-reset event that a later start sets.
#include "sys/single_instance.h"

#include <windows.h>

namespace nox::sys {

struct SingleInstance::State {
  HANDLE mapping = nullptr;
  HANDLE restore_event = nullptr;

  ~State() {
    if (restore_event) CloseHandle(restore_event);
    if (mapping) CloseHandle(mapping);
  }
};

SingleInstance::SingleInstance() : state_(std::make_unique<State>()) {}
SingleInstance::~SingleInstance() = default;

bool SingleInstance::Claim(bool silent) {
  state_->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, kInstanceMappingName);
  if (!state_->mapping || GetLastError() != ERROR_ALREADY_EXISTS) return true;
  void* view = MapViewOfFile(state_->mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) return true;
  if (!silent) {
    if (HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, kRestoreEventName)) {
      SetEvent(event);
      CloseHandle(event);
    }
    // The first instance stored its handle as 32 bits; window handles fit in 32 bits on 64-bit Windows too.
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*static_cast<const volatile std::uint32_t*>(view)));
    if (window) {
      PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
      SetForegroundWindow(window);
    }
  }
  UnmapViewOfFile(view);
  return false;
}

void SingleInstance::PublishWindow(std::uintptr_t window, std::function<void()>) {
  if (!state_->mapping) return;
  void* view = MapViewOfFile(state_->mapping, FILE_MAP_WRITE, 0, 0, 0);
  if (!view) return;
  *static_cast<volatile std::uint32_t*>(view) = static_cast<std::uint32_t>(window);
  UnmapViewOfFile(view);
}

bool SingleInstance::WaitForRestoreRequest(std::uint32_t timeout_ms) {
  if (!state_->restore_event) state_->restore_event = CreateEventW(nullptr, TRUE, FALSE, kRestoreEventName);
  if (!state_->restore_event) return false;
  return WaitForSingleObject(state_->restore_event, timeout_ms) == WAIT_OBJECT_0;
}

void SingleInstance::ResetRestoreRequest() {
  if (state_->restore_event) ResetEvent(state_->restore_event);
}

}  // namespace nox::sys
