#include "app/gtk/window_prompts.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "sys/codepage.h"
#include "sys/prompts.h"

namespace nox::app {
namespace {

std::atomic<GtkWindow*> g_parent{nullptr};
// The thread that runs GTK, the one that registered the window.
std::thread::id g_ui_thread;

struct Question {
  std::string text;
  std::string caption;
  std::uint32_t style = 0;
  int answer = sys::kAnswerNo;
  bool answered = false;
  bool abandoned = false;  // the worker stopped waiting; the UI thread frees the question
  std::mutex mutex;
  std::condition_variable done;
};

GtkMessageType MessageType(std::uint32_t style) {
  switch (style & 0xF0) {
    case sys::kPromptIconError: return GTK_MESSAGE_ERROR;
    case sys::kPromptIconQuestion: return GTK_MESSAGE_QUESTION;
    case sys::kPromptIconWarning: return GTK_MESSAGE_WARNING;
    default: return GTK_MESSAGE_INFO;
  }
}

// On the UI thread: a modal dialog, answered Yes, No or OK; closing it answers No (or OK).
int Ask(Question& question) {
  const bool yes_no = (question.style & 0xF) == sys::kPromptYesNo;
  GtkWidget* dialog = gtk_message_dialog_new(g_parent.load(), GTK_DIALOG_MODAL, MessageType(question.style),
                                             yes_no ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", question.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), question.caption.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  if (!yes_no) return sys::kAnswerOk;
  return response == GTK_RESPONSE_YES ? sys::kAnswerYes : sys::kAnswerNo;
}

// On the UI thread: the worker's question, unless the worker has stopped waiting; then it is
// this side's to free.
gboolean AskForWorker(gpointer data) {
  auto* question = static_cast<Question*>(data);
  bool abandoned = false;
  {
    std::lock_guard lock(question->mutex);
    abandoned = question->abandoned;
  }
  const int answer = !abandoned && g_parent.load() != nullptr ? Ask(*question) : sys::kAnswerNo;
  {
    std::lock_guard lock(question->mutex);
    abandoned = question->abandoned;
    question->answer = answer;
    question->answered = true;
  }
  if (abandoned) {
    delete question;
  } else {
    question->done.notify_all();
  }
  return G_SOURCE_REMOVE;
}

int AskInWindow(const std::wstring& text, const std::wstring& caption, std::uint32_t style) {
  if (std::this_thread::get_id() == g_ui_thread) {
    Question question;
    question.text = sys::WideToUtf8(text);
    question.caption = sys::WideToUtf8(caption);
    question.style = style;
    return Ask(question);
  }
  // A worker's question waits for the UI thread to ask it, but not once the window is gone:
  // the UI thread may then be waiting for this worker.
  auto* question = new Question;
  question->text = sys::WideToUtf8(text);
  question->caption = sys::WideToUtf8(caption);
  question->style = style;
  g_idle_add(AskForWorker, question);
  std::unique_lock lock(question->mutex);
  while (!question->done.wait_for(lock, std::chrono::milliseconds(100), [question] { return question->answered; })) {
    if (g_parent.load() == nullptr) {
      question->abandoned = true;
      return sys::kAnswerNo;
    }
  }
  const int answer = question->answer;
  lock.unlock();
  delete question;
  return answer;
}

}  // namespace

void ShowPromptsOver(GtkWindow* window) {
  g_ui_thread = std::this_thread::get_id();
  g_parent = window;
  sys::SetPromptHandler(window != nullptr ? AskInWindow : nullptr);
}

}  // namespace nox::app
