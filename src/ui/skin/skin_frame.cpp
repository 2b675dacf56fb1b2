#include "ui/skin/skin_frame.h"

namespace nox::ui {

ButtonGlyph GlyphOf(const CaptionButton& button) {
  const int l = button.rect.left, t = button.rect.top, r = button.rect.right, b = button.rect.bottom;
  ButtonGlyph glyph;
  switch (button.code) {
    case kHitClose:
      glyph.lines = {{l + 3, t + 3, r - 4, b - 3}, {l + 4, t + 3, r - 3, b - 3}, {r - 4, t + 3, l + 3, b - 3},
                     {r - 5, t + 3, l + 2, b - 3}};
      break;
    case kHitMinimize:
      glyph.lines = {{l + 3, t + 8, r - 5, t + 8}, {l + 3, t + 9, r - 5, t + 9}};
      break;
    case kHitMaximize:
      glyph.outline = FrameRect{l + 3, t + 3, r - 3, b - 3};
      glyph.lines = {{l + 3, t + 4, r - 3, t + 4}};
      break;
  }
  return glyph;
}

SkinFrame::SkinFrame(FrameStyle style) : style_(style) {
  buttons_[0].code = kHitClose;
  buttons_[1].code = kHitMinimize;
  buttons_[2].code = kHitMaximize;
}

void SkinFrame::LayOut(int window_width) {
  int w = window_width - 2 * kFrameWidth;
  const int a = kCaptionHeight * 3 / 4;
  const int top = (kFrameWidth + kCaptionHeight) / 4;
  const int bottom = top + 2 * kCaptionHeight / 3;
  CaptionButton& close = buttons_[0];
  CaptionButton& minimize = buttons_[1];
  CaptionButton& maximize = buttons_[2];
  close.enabled = style_.system_menu;
  if (close.enabled) close.rect = {w - a, top, w, bottom};
  maximize.enabled = style_.maximize_box;
  if (maximize.enabled) {
    w = w - kFrameWidth - a;
    maximize.rect = {w - a, top, w, bottom};
  }
  minimize.enabled = style_.minimize_box;
  if (minimize.enabled) minimize.rect = {w - kFrameWidth - 2 * a, top, w - kFrameWidth - a, bottom};
}

const CaptionButton* SkinFrame::Button(int code) const {
  for (const CaptionButton& button : buttons_) {
    if (button.code == code) return &button;
  }
  return nullptr;
}

int SkinFrame::HitTest(int x, int y, int default_code) const {
  for (const CaptionButton& button : buttons_) {
    if (button.enabled && button.rect.Contains(x, y)) return button.code;
  }
  if (y >= 0 && y < kFrameWidth + kCaptionHeight) return kHitCaption;
  return default_code;
}

SkinFrame::HoverChange SkinFrame::MouseMove(int x, int y) {
  HoverChange change;
  change.normal = hover_;
  hover_ = 0;
  for (const CaptionButton& button : buttons_) {
    if (button.enabled && button.rect.Contains(x, y)) {
      hover_ = button.code;
      change.highlighted = button.code;
    }
  }
  return change;
}

int SkinFrame::MouseLeave() {
  const int was = hover_;
  hover_ = 0;
  return was;
}

SkinFrame::PressAction SkinFrame::ButtonDown(int code) {
  switch (code) {
    case kHitCaption: return maximized_ ? PressAction::kNone : PressAction::kDrag;
    case kHitMinimize:
    case kHitMaximize:
    case kHitClose:
      pressed_ = code;
      return PressAction::kShowButton;
    default: return PressAction::kNone;
  }
}

SkinFrame::ReleaseAction SkinFrame::ButtonUp(int code) const {
  if (code != pressed_) return ReleaseAction::kNothing;
  switch (code) {
    case kHitMinimize: return ReleaseAction::kMinimize;
    case kHitMaximize: return ReleaseAction::kToggleMaximize;
    case kHitClose: return ReleaseAction::kClose;
    default: return ReleaseAction::kNotHandled;
  }
}

FrameRect SkinFrame::ToggleMaximize(const FrameRect& window, const FrameRect& work_area) {
  if (maximized_) {
    maximized_ = false;
    return saved_;
  }
  saved_ = window;
  maximized_ = true;
  return work_area;
}

}  // namespace nox::ui
