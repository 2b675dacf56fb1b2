// A window host for the main window's tests: it records every call the window makes, in
// order, as readable text, so that a test compares the whole list and any call it did not
// expect fails it. Messages posted to it are recorded, not delivered; Destroy delivers
// WM_DESTROY at once, as the real hosts do.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog_host.h"
#include "app/main_dialog.h"
#include "app/window_messages.h"

namespace nox::test {

class RecordingHost final : public app::DialogHost {
 public:
  void Attach(app::CMainDlg* dialog) { dialog_ = dialog; }
  void SetNavigateResult(bool loads) { navigate_result_ = loads; }
  ui::CDHtmlEventCallback* event_callback() const { return callback_; }

  // The calls so far; the list is emptied.
  std::vector<std::wstring> TakeCalls() { return std::exchange(calls_, {}); }

  static std::wstring Notice(const std::wstring& sub, const std::wstring& function, const std::wstring& param) {
    return L"NotifyPage(\"" + sub + L"\", \"" + function + L"\", \"" + param + L"\")";
  }

  void Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t) override {
    calls_.push_back(L"Post(" + std::to_wstring(message) + L", " + std::to_wstring(wparam) + L")");
  }
  void StartTimer(std::uint32_t id, std::uint32_t interval_ms) override {
    calls_.push_back(L"StartTimer(" + std::to_wstring(id) + L", " + std::to_wstring(interval_ms) + L")");
  }
  void StopTimer(std::uint32_t id) override { calls_.push_back(L"StopTimer(" + std::to_wstring(id) + L")"); }
  void Hide() override { calls_.push_back(L"Hide()"); }
  void Restore() override { calls_.push_back(L"Restore()"); }
  void Destroy() override {
    calls_.push_back(L"Destroy()");
    if (dialog_) dialog_->ProcessWindowMessage(app::kWmDestroy, 0, 0);
  }
  void Quit(int exit_code) override { calls_.push_back(L"Quit(" + std::to_wstring(exit_code) + L")"); }
  std::uintptr_t NativeHandle() const override { return 0; }
  void SetEventCallback(ui::CDHtmlEventCallback* callback) override {
    callback_ = callback;
    calls_.push_back(callback ? L"SetEventCallback(window)" : L"SetEventCallback(null)");
  }
  bool NavigateToPage() override {
    calls_.push_back(L"NavigateToPage()");
    return navigate_result_;
  }
  bool NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param) override {
    calls_.push_back(Notice(sub, function, param));
    return true;
  }

 private:
  app::CMainDlg* dialog_ = nullptr;
  ui::CDHtmlEventCallback* callback_ = nullptr;
  bool navigate_result_ = true;
  std::vector<std::wstring> calls_;
};

}  // namespace nox::test
