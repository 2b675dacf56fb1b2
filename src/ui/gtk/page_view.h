// The page in a WebKitGTK view: the page files served from the program's own resources under
// res:///, clicks on the page's elements reported to the program, the page's declared function
// called with three strings, and each finished document reported. Nothing else gets through:
// no context menu, no drops, no downloads, and no navigation of the window away from the page.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "sys/user_language.h"

namespace nox::ui {

// What the page tells the program, on the UI thread.
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  // A click on an element with an id; an attribute that is not a string arrives empty.
  virtual void OnPageClick(const std::wstring& id, const std::optional<std::wstring>& zparam1,
                           const std::optional<std::wstring>& zparam2) = 0;
  // A document has finished loading: the page itself, or one of its frames.
  virtual void OnDocumentComplete() = 0;
};

class PageView {
 public:
  // The page's address in a language: its files are the program's HTML resources, by name.
  static std::string PageAddress(sys::Language language);

  explicit PageView(PageEvents& events);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  GtkWidget* widget() const;
  void Navigate(const char* address);
  // Calls the function that the page's body names in its "zcore" attribute with the three
  // strings. They travel as values, never as script text, so that no text from a drive can
  // run as script. Nothing happens before a page has loaded or when it names no function.
  void NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param);

 private:
  PageEvents& events_;
  GtkWidget* view_ = nullptr;  // owned by its container once added, else by us
};

}  // namespace nox::ui
