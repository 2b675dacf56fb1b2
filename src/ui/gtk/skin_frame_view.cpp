#include "ui/gtk/skin_frame_view.h"

#include <utility>

namespace nox::ui {
namespace {

// The window has a system menu (close) and a minimize box, and no maximize box: neither a
// double click on the caption nor a button changes its size.
constexpr FrameStyle kWindowStyle{.system_menu = true, .maximize_box = false, .minimize_box = true};
constexpr int kNotFrame = 1;

void SetColour(cairo_t* cairo, Rgb colour) {
  cairo_set_source_rgb(cairo, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

// A one-pixel outline just inside `left, top, right, bottom`, as the system's frame rectangle.
void Outline(cairo_t* cairo, int left, int top, int right, int bottom, Rgb colour) {
  SetColour(cairo, colour);
  cairo_rectangle(cairo, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
  cairo_stroke(cairo);
}

// A one-pixel line that leaves out its last point, as the system's line drawing does.
void Line(cairo_t* cairo, int x1, int y1, int x2, int y2) {
  cairo_move_to(cairo, x1 + 0.5, y1 + 0.5);
  cairo_line_to(cairo, x2 + 0.5, y2 + 0.5);
  cairo_stroke(cairo);
}

}  // namespace

SkinFrameView::SkinFrameView(GtkWindow* window, GtkWidget* content, int content_width, int content_height,
                             std::function<void()> on_close)
    : window_(window),
      caption_(gtk_drawing_area_new()),
      on_close_(std::move(on_close)),
      palette_(MakeSkinPalette(Rgb::FromColorRef(kSkinBaseColorRef))),
      frame_(kWindowStyle) {
  const int width = content_width + 2 * kFrameWidth;
  frame_.LayOut(width);
  gtk_window_set_decorated(window, FALSE);
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_margin_start(column, kFrameWidth);
  gtk_widget_set_margin_end(column, kFrameWidth);
  gtk_widget_set_margin_top(column, kFrameWidth);
  gtk_widget_set_margin_bottom(column, kFrameWidth);
  gtk_widget_set_size_request(caption_, content_width, kCaptionHeight);
  gtk_widget_add_events(caption_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  gtk_widget_set_size_request(content, content_width, content_height);
  gtk_box_pack_start(GTK_BOX(column), caption_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), content, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);

  g_signal_connect_after(window, "draw", G_CALLBACK(OnWindowDraw), this);
  g_signal_connect(caption_, "draw", G_CALLBACK(OnCaptionDraw), this);
  g_signal_connect(caption_, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(caption_, "enter-notify-event", G_CALLBACK(OnEnter), this);
  g_signal_connect(caption_, "leave-notify-event", G_CALLBACK(OnLeave), this);
  g_signal_connect(caption_, "button-press-event", G_CALLBACK(OnPress), this);
  g_signal_connect(caption_, "button-release-event", G_CALLBACK(OnRelease), this);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(OnActiveChanged), this);
}

gboolean SkinFrameView::OnWindowDraw(GtkWidget* widget, cairo_t* cairo, gpointer data) {
  auto* self = static_cast<SkinFrameView*>(data);
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  cairo_set_line_width(cairo, 1);
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
  Outline(cairo, 1, 1, width - 1, height - 1, self->palette_.frame_light);
  Outline(cairo, 2, 2, width - 2, height - 2, self->palette_.frame_light);
  Outline(cairo, 0, 0, width, kFrameWidth, self->palette_.frame_top);
  Outline(cairo, 0, 0, width, height, self->palette_.base);
  return FALSE;
}

gboolean SkinFrameView::OnCaptionDraw(GtkWidget* widget, cairo_t* cairo, gpointer data) {
  auto* self = static_cast<SkinFrameView*>(data);
  const SkinPalette& palette = self->palette_;
  const int width = gtk_widget_get_allocated_width(widget);
  const bool active = self->frame_.active();
  const Rgb top = active ? palette.caption_active_top : palette.caption_inactive_top;
  const Rgb bottom = active ? palette.caption_active_bottom : palette.caption_inactive_bottom;
  // Through the pixels' centres, so that the first and last rows get the two colours exactly.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0.5, 0, kCaptionHeight - 0.5);
  cairo_pattern_add_color_stop_rgb(gradient, 0, top.red / 255.0, top.green / 255.0, top.blue / 255.0);
  cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.red / 255.0, bottom.green / 255.0, bottom.blue / 255.0);
  cairo_set_source(cairo, gradient);
  cairo_rectangle(cairo, 0, 0, width, kCaptionHeight);
  cairo_fill(cairo);
  cairo_pattern_destroy(gradient);

  cairo_set_line_width(cairo, 1);
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
  SetColour(cairo, palette.frame_light);
  Line(cairo, 0, kCaptionHeight - 1, width, kCaptionHeight - 1);

  // From here on in window coordinates, as the frame's layout gives them.
  cairo_translate(cairo, -kFrameWidth, -kFrameWidth);
  if (GdkPixbuf* icon = gtk_window_get_icon(self->window_)) {
    GdkPixbuf* small = gdk_pixbuf_scale_simple(icon, 16, 16, GDK_INTERP_BILINEAR);
    if (small != nullptr) {
      gdk_cairo_set_source_pixbuf(cairo, small, 6, 5);
      cairo_paint(cairo);
      g_object_unref(small);
    }
  }
  for (const CaptionButton& button : self->frame_.buttons()) {
    if (button.enabled) self->DrawButton(cairo, button, button.code == self->frame_.hover());
  }
  return TRUE;
}

void SkinFrameView::DrawButton(cairo_t* cairo, const CaptionButton& button, bool highlighted) const {
  const FrameRect& r = button.rect;
  SetColour(cairo, highlighted ? palette_.button_face_highlighted : palette_.button_face);
  cairo_rectangle(cairo, r.left, r.top, r.width(), r.height());
  cairo_fill(cairo);
  Outline(cairo, r.left, r.top, r.right, r.bottom, palette_.button_edge);
  SetColour(cairo, palette_.base);
  const ButtonGlyph glyph = GlyphOf(button);
  for (const GlyphLine& line : glyph.lines) Line(cairo, line.x1, line.y1, line.x2, line.y2);
  if (glyph.outline) {
    Outline(cairo, glyph.outline->left, glyph.outline->top, glyph.outline->right, glyph.outline->bottom, palette_.base);
  }
}

int SkinFrameView::HitTest(double caption_x, double caption_y) const {
  return frame_.HitTest(static_cast<int>(caption_x) + kFrameWidth, static_cast<int>(caption_y) + kFrameWidth,
                        kNotFrame);
}

void SkinFrameView::Hover(double caption_x, double caption_y) {
  const int was = frame_.hover();
  frame_.MouseMove(static_cast<int>(caption_x) + kFrameWidth, static_cast<int>(caption_y) + kFrameWidth);
  if (frame_.hover() != was) gtk_widget_queue_draw(caption_);
}

gboolean SkinFrameView::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  static_cast<SkinFrameView*>(data)->Hover(event->x, event->y);
  return FALSE;
}

// A pointer that jumps onto the caption arrives without a motion of its own.
gboolean SkinFrameView::OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  static_cast<SkinFrameView*>(data)->Hover(event->x, event->y);
  return FALSE;
}

gboolean SkinFrameView::OnLeave(GtkWidget*, GdkEventCrossing*, gpointer data) {
  auto* self = static_cast<SkinFrameView*>(data);
  if (self->frame_.MouseLeave()) gtk_widget_queue_draw(self->caption_);
  return FALSE;
}

gboolean SkinFrameView::OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<SkinFrameView*>(data);
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  switch (self->frame_.ButtonDown(self->HitTest(event->x, event->y))) {
    case SkinFrame::PressAction::kDrag:
      gtk_window_begin_move_drag(self->window_, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                                 static_cast<gint>(event->y_root), event->time);
      break;
    case SkinFrame::PressAction::kShowButton:
      gtk_widget_queue_draw(self->caption_);
      break;
    case SkinFrame::PressAction::kNone:
      break;
  }
  return TRUE;
}

gboolean SkinFrameView::OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<SkinFrameView*>(data);
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  switch (self->frame_.ButtonUp(self->HitTest(event->x, event->y))) {
    case SkinFrame::ReleaseAction::kMinimize:
      gtk_window_iconify(self->window_);
      break;
    case SkinFrame::ReleaseAction::kClose:
      self->on_close_();
      break;
    case SkinFrame::ReleaseAction::kToggleMaximize:  // no maximize box
    case SkinFrame::ReleaseAction::kNothing:
    case SkinFrame::ReleaseAction::kNotHandled:
      break;
  }
  return TRUE;
}

void SkinFrameView::OnActiveChanged(GObject* window, GParamSpec*, gpointer data) {
  auto* self = static_cast<SkinFrameView*>(data);
  self->frame_.set_active(gtk_window_is_active(GTK_WINDOW(window)));
  gtk_widget_queue_draw(self->caption_);
}

}  // namespace nox::ui
