#include "app/gtk/gtk_window_host.h"

#include <gtk/gtk.h>

#include "app/gtk/window_prompts.h"
#include "app/main_dialog.h"
#include "sys/resources.h"
#include "text/catalogue.h"
#include "ui/window_title.h"

namespace nox::app {
namespace {

// The page's own size: the window shows it whole.
constexpr int kPageWidth = 468;
constexpr int kPageHeight = 275;
constexpr int kIconId = 128;

// The program's icon from its resources, at each size the file holds; the window manager
// picks the one it needs.
void SetProgramIcon(GtkWindow* window) {
  const std::span<const std::uint8_t> icon = sys::FindResourceBytes(sys::NamedResourceType(L"ICON"), kIconId);
  if (icon.empty()) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("ico", nullptr);
  if (loader == nullptr) return;
  if (gdk_pixbuf_loader_write(loader, icon.data(), icon.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, image);
  }
  g_object_unref(loader);
}

}  // namespace

std::unique_ptr<GtkWindowHost> GtkWindowHost::Open() {
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::unique_ptr<GtkWindowHost>(new GtkWindowHost());
}

GtkWindowHost::GtkWindowHost() : page_(*this) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(window_);
  gtk_window_set_title(GTK_WINDOW(window_), ui::kWindowTitle);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  SetProgramIcon(GTK_WINDOW(window_));
  frame_.emplace(GTK_WINDOW(window_), page_.widget(), kPageWidth, kPageHeight, [this] { Post(kWmClose, 0, 0); });
  // The close button asks the window to close; the closing sequence decides what follows.
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<GtkWindowHost*>(self)->Post(kWmClose, 0, 0);
                     return TRUE;
                   }),
                   this);
  // Enter and Esc neither close the window nor reach the page.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer) -> gboolean {
                     return key->keyval == GDK_KEY_Escape || key->keyval == GDK_KEY_Return ||
                            key->keyval == GDK_KEY_KP_Enter;
                   }),
                   nullptr);
}

GtkWindowHost::~GtkWindowHost() {
  StopTimer(timer_id_);
  if (!destroyed_) gtk_widget_destroy(window_);
  g_object_unref(window_);
}

std::unique_ptr<WindowHost> OpenGtkWindow() { return GtkWindowHost::Open(); }

int GtkWindowHost::RunMessageLoop(CMainDlg& dialog) {
  dialog_ = &dialog;
  ShowPromptsOver(GTK_WINDOW(window_));
  dialog.ProcessWindowMessage(kWmInitDialog, 0, 0);
  if (!queue_.Ended()) gtk_main();
  if (!destroyed_) Destroy();
  dialog_ = nullptr;
  return queue_.exit_code();
}

void GtkWindowHost::WakeLoop(bool was_empty) {
  // A delivery is due already when the queue held messages. g_idle_add is the one GLib call
  // made from other threads: it wakes the main loop.
  if (!was_empty) return;
  g_idle_add(+[](gpointer self) -> gboolean {
    static_cast<GtkWindowHost*>(self)->Deliver();
    return G_SOURCE_REMOVE;
  }, this);
}

void GtkWindowHost::Deliver() {
  WindowMessageQueue::Message next;
  while (queue_.Take(&next)) {
    if (!destroyed_ && dialog_ != nullptr) WindowMessageQueue::Deliver(*dialog_, next);
  }
  if (queue_.Ended()) gtk_main_quit();
}

void GtkWindowHost::Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  bool was_empty = false;
  if (queue_.Post(message, wparam, lparam, &was_empty)) WakeLoop(was_empty);
}

void GtkWindowHost::PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask) {
  bool was_empty = false;
  if (queue_.PostVolumeNotice(event, unit_mask, &was_empty)) WakeLoop(was_empty);
}

void GtkWindowHost::StartTimer(std::uint32_t id, std::uint32_t interval_ms) {
  StopTimer(timer_id_);
  timer_id_ = id;
  timer_source_ = g_timeout_add(interval_ms, +[](gpointer self) -> gboolean {
    auto* host = static_cast<GtkWindowHost*>(self);
    bool was_empty = false;
    if (host->queue_.PostTick(host->timer_id_, &was_empty)) host->WakeLoop(was_empty);
    return G_SOURCE_CONTINUE;
  }, this);
}

void GtkWindowHost::StopTimer(std::uint32_t id) {
  if (id != timer_id_ || timer_source_ == 0) return;
  g_source_remove(timer_source_);
  timer_source_ = 0;
}

void GtkWindowHost::Hide() { gtk_widget_hide(window_); }

void GtkWindowHost::Restore() {
  if (!destroyed_ && shown_) gtk_window_present(GTK_WINDOW(window_));
}

void GtkWindowHost::Destroy() {
  if (destroyed_) return;
  // Questions asked from now on, by the closing sequence or a worker it waits for, go to the
  // terminal or the scripted answers.
  ShowPromptsOver(nullptr);
  if (dialog_ != nullptr) dialog_->ProcessWindowMessage(kWmDestroy, 0, 0);
  destroyed_ = true;
  StopTimer(timer_id_);
  gtk_widget_destroy(window_);
}

void GtkWindowHost::Quit(int exit_code) {
  // Wakes the loop even with nothing queued, so that it can end.
  if (queue_.Quit(exit_code)) WakeLoop(true);
}

bool GtkWindowHost::NavigateToPage() {
  page_.Navigate(ui::PageView::PageAddress(text::CurrentLanguage()).c_str());
  return true;
}

bool GtkWindowHost::NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param) {
  if (destroyed_ || !shown_) return false;
  page_.NotifyPage(sub, function, param);
  return true;
}

void GtkWindowHost::OnPageClick(const std::wstring& id, const std::optional<std::wstring>& zparam1,
                                const std::optional<std::wstring>& zparam2) {
  if (callback_ != nullptr && !destroyed_) callback_->OnElementClick(id, zparam1, zparam2);
}

void GtkWindowHost::OnDocumentComplete() {
  Post(kWmPageReady, 0, 0);
  // Nothing is shown before the page has loaded.
  if (!shown_ && !destroyed_) {
    shown_ = true;
    gtk_widget_show_all(window_);
  }
}

}  // namespace nox::app
