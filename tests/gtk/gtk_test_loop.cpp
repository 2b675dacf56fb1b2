#include "gtk/gtk_test_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace nox::ui {

bool RunUntil(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

std::string EvaluateInPage(WebKitWebView* view, const char* script) {
  std::optional<std::string> result;
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
        char* text = value != nullptr ? jsc_value_to_string(value) : g_strdup("<error>");
        *static_cast<std::optional<std::string>*>(data) = text;
        g_free(text);
        if (value != nullptr) g_object_unref(value);
      },
      &result);
  EXPECT_TRUE(RunUntil([&result] { return result.has_value(); }));
  return result.value_or("");
}

}  // namespace nox::ui
