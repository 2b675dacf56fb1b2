// The page in a real WebKitGTK view (under Xvfb): the page's files come from the program's
// resources, clicks reach the program with the element's id and parameters, the declared
// function receives the three strings as values whatever they hold, and the page's own scripts
// can neither forge a click nor take the window to another address.
#include "ui/gtk/page_view.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gtk/gtk_test_loop.h"

namespace nox::ui {
namespace {

struct Click {
  std::wstring id;
  std::optional<std::wstring> zparam1;
  std::optional<std::wstring> zparam2;
  bool operator==(const Click&) const = default;
};

class RecordingEvents final : public PageEvents {
 public:
  void OnPageClick(const std::wstring& id, const std::optional<std::wstring>& zparam1,
                   const std::optional<std::wstring>& zparam2) override {
    clicks.push_back({id, zparam1, zparam2});
  }
  void OnDocumentComplete() override { ++documents; }

  std::vector<Click> clicks;
  int documents = 0;
};

class PageViewTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTK_SKIP();
    window_ = gtk_offscreen_window_new();
    view_.emplace(events_);
    gtk_container_add(GTK_CONTAINER(window_), view_->widget());
    gtk_widget_show_all(window_);
    view_->Navigate("res:///page_view_test.htm");
    ASSERT_TRUE(RunUntil([this] { return events_.documents > 0; }));
  }
  void TearDown() override {
    view_.reset();
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }
  static void GTK_SKIP() { GTEST_SKIP() << "no display for GTK"; }

  WebKitWebView* web_view() const { return WEBKIT_WEB_VIEW(view_->widget()); }

  // The page's own script, run in the page's world; its result as text.
  std::string Evaluate(const char* script) { return EvaluateInPage(web_view(), script); }

  RecordingEvents events_;
  GtkWidget* window_ = nullptr;
  std::optional<PageView> view_;
};

TEST_F(PageViewTest, ClicksArriveWithTheElementsIdAndParameters) {
  Evaluate("document.getElementById('Btn_Test').click(); document.getElementById('Bare').click(); 1");
  ASSERT_TRUE(RunUntil([this] { return events_.clicks.size() >= 2; }));
  EXPECT_EQ(events_.clicks[0], (Click{L"Btn_Test", L"3", L""}));
  // Missing attributes are not strings.
  EXPECT_EQ(events_.clicks[1], (Click{L"Bare", std::nullopt, std::nullopt}));
}

TEST_F(PageViewTest, TheDeclaredFunctionReceivesAnyTextAsAValue) {
  const std::wstring hostile = L"E:\\\"quote'</script><img src=x onerror=\"window.ran=1\">\u2028line\\";
  view_->NotifyPage(L"Scan_Info", hostile, L"0");
  ASSERT_TRUE(RunUntil([this] { return Evaluate("String(received.length)") == "1"; }));
  EXPECT_EQ(Evaluate("received[0][0] + '|' + received[0][2]"), "Scan_Info|0");
  EXPECT_EQ(Evaluate("received[0][1] === 'E:\\\\\"quote\\'</script><img src=x onerror=\"window.ran=1\">\\u2028line\\\\'"),
            "true");
  EXPECT_EQ(Evaluate("String(window.ran)"), "undefined");
}

TEST_F(PageViewTest, ThePagesScriptsCannotForgeAClickNorLeaveThePage) {
  // The channel lives in a script world of its own: the page (or a frame) does not see it.
  EXPECT_EQ(Evaluate("typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.click)"),
            "undefined");
  for (const char* away : {"location.href = 'file:///etc/hostname'; 1", "location.href = 'data:text/html,elsewhere'; 1"}) {
    Evaluate(away);
    // A navigation let through would have loaded by now; the page stays.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    RunUntil([&] { return events_.documents > 1 || std::chrono::steady_clock::now() > settled; });
    EXPECT_EQ(events_.documents, 1) << away;
    EXPECT_STREQ(webkit_web_view_get_uri(web_view()), "res:///page_view_test.htm") << away;
  }
}

}  // namespace
}  // namespace nox::ui
