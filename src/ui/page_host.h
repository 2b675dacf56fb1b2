// What a window host does for the page, whatever engine shows it: it loads the page, moves
// clicks in and pushes three strings out. The host knows no element id and no notification
// name; the protocol above it is portable.
//
// Obligations besides these calls:
// - after every completed document, each of the page's frames included, the host reads the
//   `body` attribute "zcore" again (when it is a string it becomes the declared function) and
//   then reports the page ready: the window hosts post kWmPageReady to the window;
// - every click in the document whose source element has a non-empty id goes to the callback,
//   with "zparam1" and "zparam2" read as strings or as not strings;
// - the three strings reach the script only as values, never as code.
#pragma once

#include <string>

#include "ui/dhtml_event_callback.h"

namespace nox::ui {

class PageHost {
 public:
  virtual ~PageHost() = default;

  // Set by the window before the page is loaded; null stops the clicks.
  virtual void SetEventCallback(CDHtmlEventCallback* callback) = 0;
  // Starts loading the page; false when no page can be shown here (no HTML engine, no display).
  virtual bool NavigateToPage() = 0;
  // Calls the page's declared function with (sub, function, param). True when it ran without
  // error; false before the first document, without a declared function, or on a script error.
  virtual bool NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param) = 0;
};

}  // namespace nox::ui
