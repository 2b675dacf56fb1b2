// The GTK main loop as the WebKitGTK and dialog tests drive it: run until a condition holds,
// and a script's result read out of a page view.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace nox::ui {

// Runs the main loop until `done` holds; false after a bound that only a broken view reaches.
bool RunUntil(const std::function<bool()>& done);
// Runs `script` in the page's world and gives its result as text ("<error>" when it threw,
// "" when no result came in time, a failure of the calling test).
std::string EvaluateInPage(WebKitWebView* view, const char* script);

}  // namespace nox::ui
