// Clicks from the page: every click in the page's document whose source element has an id
// reaches the window as that id and the element's two command attributes.
#pragma once

#include <optional>
#include <string>

namespace nox::ui {

// An attribute of the clicked element as the page holds it: its text when it is a string,
// nothing when it is missing or holds anything else (a number, null, an object).
using PageAttribute = std::optional<std::wstring>;

class CDHtmlEventCallback {
 public:
  // On the UI thread. `id` is never empty; the host drops clicks on elements without one.
  virtual void OnElementClick(const std::wstring& id, const PageAttribute& zparam1, const PageAttribute& zparam2) = 0;

 protected:
  ~CDHtmlEventCallback() = default;
};

}  // namespace nox::ui
