// The window's own frame on Linux: the window manager's decoration is turned off and the
// window draws the frame lines, the caption gradient, the icon and the caption buttons itself,
// in the same colours and places as on Windows, with the same hovering and press/release
// pairing; the caption drags the window.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "ui/skin/skin_frame.h"
#include "ui/skin/skin_palette.h"

namespace nox::ui {

class SkinFrameView {
 public:
  // Puts `content` (the page, `content_width` x `content_height`) inside the frame of `window`;
  // the close button calls `on_close`.
  SkinFrameView(GtkWindow* window, GtkWidget* content, int content_width, int content_height,
                std::function<void()> on_close);
  SkinFrameView(const SkinFrameView&) = delete;
  SkinFrameView& operator=(const SkinFrameView&) = delete;

 private:
  static gboolean OnWindowDraw(GtkWidget* widget, cairo_t* cairo, gpointer self);
  static gboolean OnCaptionDraw(GtkWidget* widget, cairo_t* cairo, gpointer self);
  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean OnEnter(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean OnPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void OnActiveChanged(GObject* window, GParamSpec*, gpointer self);
  void Hover(double caption_x, double caption_y);
  // A caption point in window coordinates, as the frame's layout uses them.
  int HitTest(double caption_x, double caption_y) const;
  void DrawButton(cairo_t* cairo, const CaptionButton& button, bool highlighted) const;

  GtkWindow* window_;
  GtkWidget* caption_;
  std::function<void()> on_close_;
  SkinPalette palette_;
  SkinFrame frame_;
};

}  // namespace nox::ui
