// The program's questions while the window is up: real GTK message dialogs over the window,
// asked from a worker thread as from the UI thread, with the answer the user gives.
#include "app/gtk/window_prompts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "gtk/gtk_test_loop.h"
#include "sys/prompts.h"

namespace nox::app {
namespace {

using ui::RunUntil;

// The message dialog on screen, if one is.
GtkDialog* ShownDialog() {
  GList* windows = gtk_window_list_toplevels();
  GtkDialog* found = nullptr;
  for (GList* at = windows; at != nullptr; at = at->next) {
    if (GTK_IS_MESSAGE_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data))) found = GTK_DIALOG(at->data);
  }
  g_list_free(windows);
  return found;
}

class WindowPromptsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display for GTK";
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    ShowPromptsOver(GTK_WINDOW(window_));
  }
  void TearDown() override {
    ShowPromptsOver(nullptr);
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }
  GtkWidget* window_ = nullptr;
};

// The user's part: once the dialog is on screen (its own loop runs then), note over which
// window it stands and press the button of `response`.
struct User {
  int response;
  GtkWindow* parent = nullptr;
  bool answered = false;
};

void AnswerWhenShown(User* user) {
  g_timeout_add(20, +[](gpointer data) -> gboolean {
    auto* user = static_cast<User*>(data);
    GtkDialog* dialog = ShownDialog();
    if (dialog == nullptr) return G_SOURCE_CONTINUE;
    user->parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    user->answered = true;
    gtk_dialog_response(dialog, user->response);
    return G_SOURCE_REMOVE;
  }, user);
}

TEST_F(WindowPromptsTest, AWorkersQuestionIsAskedInADialogAndGetsTheUsersAnswer) {
  const struct {
    int response;
    int answer;
  } cases[] = {{GTK_RESPONSE_YES, sys::kAnswerYes}, {GTK_RESPONSE_NO, sys::kAnswerNo}, {GTK_RESPONSE_DELETE_EVENT, sys::kAnswerNo}};
  for (const auto& c : cases) {
    User user{c.response};
    AnswerWhenShown(&user);
    std::atomic<int> answer{0};
    std::thread worker([&answer] {
      answer = sys::ShowPrompt(L"Restart the computer now?", L"noxwatch", sys::kPromptYesNo | sys::kPromptIconQuestion);
    });
    const bool answered = RunUntil([&answer] { return answer != 0; });
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(user.answered);
    EXPECT_EQ(user.parent, GTK_WINDOW(window_));
    EXPECT_EQ(answer, c.answer) << c.response;
  }
}

TEST_F(WindowPromptsTest, TheUiThreadsNoticeIsShownAndConfirmed) {
  User user{GTK_RESPONSE_OK};
  AnswerWhenShown(&user);
  EXPECT_EQ(sys::ShowPrompt(L"The scan is done.", L"noxwatch", sys::kPromptOk), sys::kAnswerOk);
  EXPECT_TRUE(user.answered);
}

}  // namespace
}  // namespace nox::app
