// A window host with the loop that runs it: what the program needs beyond the routing's
// DialogHost. The headless host is one; each platform's real window is another.
#pragma once

#include <cstdint>
#include <memory>

#include "app/dialog_host.h"

namespace nox::app {

class CMainDlg;

class WindowHost : public DialogHost {
 public:
  // Creates the window (WM_INITDIALOG), then delivers messages until Quit; returns its code.
  virtual int RunMessageLoop(CMainDlg& dialog) = 0;
  // WM_DEVICECHANGE for a volume notice from another thread.
  virtual void PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask) = 0;
  // True when the system sends its volume notices to the window itself, so that a volume
  // monitor beside it would deliver each one twice.
  virtual bool GetsSystemVolumeNotices() const { return false; }
};

// Opens the platform's window; null when it cannot be shown (no display to show it on).
using WindowOpener = std::unique_ptr<WindowHost> (*)();

}  // namespace nox::app
