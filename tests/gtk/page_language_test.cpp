// The program's own page in a real WebKitGTK view (under Xvfb), opened at the address the
// window host uses for each language: every text it shows is a line of that language's
// catalogue, the English page holds no Chinese, and no text leaves the 468 x 275 page.
#include "ui/gtk/page_view.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>

#include "gtk/gtk_test_loop.h"
#include "sys/codepage.h"
#include "sys/resources.h"
#include "text/catalogue.h"

namespace nox::ui {
namespace {

class CountingEvents final : public PageEvents {
 public:
  void OnPageClick(const std::wstring&, const std::optional<std::wstring>&, const std::optional<std::wstring>&) override {}
  void OnDocumentComplete() override { ++documents; }
  int documents = 0;
};

// The visible text lines of the page, one per line; "OUTSIDE " before a line whose box leaves
// the page; "CHINESE" when a Han or full-width character is anywhere in the page's text.
constexpr const char* kLookScript = R"(
(function () {
  var lines = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    var text = node.nodeValue.trim();
    if (!text) continue;
    var range = document.createRange();
    range.selectNodeContents(node);
    var rects = Array.prototype.filter.call(range.getClientRects(), function (r) { return r.width > 0; });
    if (!rects.length) continue;
    var inside = rects.every(function (r) { return r.left >= 0 && r.top >= 0 && r.right <= 468.5 && r.bottom <= 275.5; });
    lines.push((inside ? '' : 'OUTSIDE ') + text);
  }
  lines.push('TITLE ' + document.title);
  if (/[\u3000-\u9fff\uff00-\uffef]/.test(document.body.innerText + document.title)) lines.push('CHINESE');
  return lines.join('\n');
})()
)";

class PageLanguageTest : public testing::TestWithParam<sys::Language> {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display for GTK";
    window_ = gtk_offscreen_window_new();
    view_.emplace(events_);
    gtk_widget_set_size_request(view_->widget(), 468, 275);
    gtk_container_add(GTK_CONTAINER(window_), view_->widget());
    gtk_widget_show_all(window_);
    view_->Navigate(PageView::PageAddress(GetParam()).c_str());
    ASSERT_TRUE(RunUntil([this] { return events_.documents > 0 && Evaluate("String(ZWebApp.ready)") == "true"; }));
  }
  void TearDown() override {
    view_.reset();
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  // The page's own script, run in the page's world; its result as text.
  std::string Evaluate(const char* script) { return EvaluateInPage(WEBKIT_WEB_VIEW(view_->widget()), script); }

  CountingEvents events_;
  GtkWidget* window_ = nullptr;
  std::optional<PageView> view_;
};

TEST_P(PageLanguageTest, EveryTextComesFromTheLanguagesCatalogueAndFitsThePage) {
  std::set<std::string> lines;
  for (const auto& [key, text] : text::CatalogueOf(GetParam())) {
    std::istringstream split(sys::WideToUtf8(text));
    for (std::string line; std::getline(split, line);) {
      const std::size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos) lines.insert(line.substr(first, line.find_last_not_of(' ') - first + 1));
    }
  }
  const auto check = [&](const char* view) {
    std::istringstream shown(Evaluate(kLookScript));
    for (std::string line; std::getline(shown, line);) {
      if (line == "CHINESE") {
        EXPECT_EQ(GetParam(), sys::Language::kChinese) << view << ": Chinese on the English page";
      } else if (line.starts_with("TITLE ")) {
        EXPECT_EQ(line.substr(6), sys::WideToUtf8(text::CatalogueOf(GetParam()).at("page.title"))) << view;
      } else if (line.find_first_not_of("0123456789") != std::string::npos) {
        EXPECT_TRUE(lines.contains(line)) << view << ": \"" << line << "\" is not a text of the catalogue";
      }
    }
  };
  check("before a scan");
  view_->NotifyPage(L"Scan_Info", L"4294967295|2147483647|2147483647|2147483647", L"0");
  view_->NotifyPage(L"Udisk_UpData", L"5", L"0");
  check("scanning");
  view_->NotifyPage(L"Scan_Result", L"2147483647|2147483647|2147483647|2147483647|2147483647|2147483647", L"0");
  check("results");
}

// The help link shows the manual the program carries (README.md made a page at build time) in
// the view itself, and back returns to the page. The manual's document is its own origin to
// WebKit, so the page cannot read it: the test sees it load and reads the resource it came from.
TEST_P(PageLanguageTest, HelpShowsTheProgramsManualAndBackReturns) {
  const std::span<const std::uint8_t> manual = sys::FindResourceBytes(sys::NumberedResourceType(23), L"MANUAL.HTM");
  const std::string text(manual.begin(), manual.end());
  EXPECT_NE(text.find("<h1 id=\"quorvel-noxwatch\">Quorvel (noxwatch)</h1>"), std::string::npos);
  const int documents = events_.documents;
  Evaluate("document.getElementById('LinkHelp').click(); ''");
  ASSERT_TRUE(RunUntil([&] { return events_.documents > documents; }));
  EXPECT_EQ(Evaluate("String(document.getElementById('Manual').offsetWidth > 0)"), "true");
  Evaluate("document.getElementById('ManualBack').click(); ''");
  EXPECT_EQ(Evaluate("String(document.getElementById('Manual').offsetWidth > 0)"), "false");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, PageLanguageTest, testing::Values(sys::Language::kChinese, sys::Language::kEnglish),
                         [](const testing::TestParamInfo<sys::Language>& info) {
                           return info.param == sys::Language::kEnglish ? std::string("English") : std::string("Chinese");
                         });

}  // namespace
}  // namespace nox::ui
