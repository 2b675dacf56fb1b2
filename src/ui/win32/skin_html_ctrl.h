// The page control of the Windows window: a child window that embeds the system's WebBrowser
// control, shows the page carried in the program's HTML resources (res://), reports clicks on
// the page's elements and each completed document, and calls the page's declared function.
// The browser runs silent (no script error dialogs), takes no drops, shows no context menu
// and saves no downloads. The control stays hidden until the first document has loaded.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>

#include <string>

#include "sys/user_language.h"
#include "ui/dhtml_event_callback.h"
#include "ui/win32/browser_event_sink.h"
#include "ui/win32/browser_site.h"
#include "ui/win32/com_ptr.h"
#include "ui/win32/connection_link.h"
#include "ui/win32/document_event_sink.h"

namespace nox::ui {

class CSkinHtmlCtrl {
 public:
  CSkinHtmlCtrl();
  ~CSkinHtmlCtrl();
  CSkinHtmlCtrl(const CSkinHtmlCtrl&) = delete;
  CSkinHtmlCtrl& operator=(const CSkinHtmlCtrl&) = delete;

  // Null stops the clicks.
  void SetEventCallback(CDHtmlEventCallback* callback) { callback_ = callback; }

  // Creates the control hidden over the parent's whole client area; each completed document
  // posts `page_ready_message` (both parameters 0) to the parent.
  bool Create(HWND parent, UINT page_ready_message);
  // Creates the browser on first use and starts loading `address`; false for an empty address,
  // a browser that cannot be created, or a refused navigation.
  bool Navigate(const std::wstring& address);
  // Calls the page's declared function with the three strings as values; false before the first
  // document, without a declared function, or when the call fails.
  bool NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param);

  HWND window() const { return window_; }
  // The declared function, as the page's body names it in "zcore"; empty without one.
  const std::wstring& declared_function() const { return declared_function_; }

  // "res://<program path>/main.htm#en": the page among the program's own resources, in a
  // language.
  static std::wstring PageAddress(sys::Language language);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool CreateBrowser();
  void FitBrowser();
  void OnDocumentComplete();
  void OnClick();
  void Disconnect();
  void ReleaseBrowser();

  HWND window_ = nullptr;
  HWND parent_ = nullptr;
  UINT page_ready_message_ = 0;
  CDHtmlEventCallback* callback_ = nullptr;

  BrowserSite site_;
  BrowserEventSink browser_events_;
  DocumentEventSink document_events_;
  ComPtr<IOleObject> browser_object_;
  ComPtr<IWebBrowser2> browser_;
  ComPtr<IHTMLDocument2> document_;
  ConnectionLink browser_link_;
  ConnectionLink document_link_;
  std::wstring declared_function_;
};

}  // namespace nox::ui
