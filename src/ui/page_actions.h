// What the page's command elements ask the window to do; the click dispatch calls these.
#pragma once

#include <cstdint>

namespace nox::ui {

class PageActions {
 public:
  virtual void StartRequest(std::int32_t mode) = 0;
  virtual void RequestStop() = 0;
  // 1 protected, 0 normal; other values are the action's to refuse.
  virtual void SetUsbReadOnly(std::int32_t value) = 0;
  // 1 install the copy and the shortcuts, 0 remove them; other values are refused.
  virtual void SetShortcuts(std::int32_t value) = 0;
  virtual void OpenLogViewer() = 0;

 protected:
  ~PageActions() = default;
};

}  // namespace nox::ui
