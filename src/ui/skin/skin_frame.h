// The behaviour of the window's own frame, whatever draws it: the caption buttons' places, the
// hit test, hovering, the press and release pairing of the buttons, and the frame's own
// maximize. Coordinates are relative to the window's top-left corner.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace nox::ui {

inline constexpr int kFrameWidth = 3;
inline constexpr int kCaptionHeight = 21;

// Hit-test codes, in Windows numbering.
inline constexpr int kHitCaption = 2;
inline constexpr int kHitMinimize = 8;
inline constexpr int kHitMaximize = 9;
inline constexpr int kHitClose = 20;

struct FrameRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  // As PtInRect: the left and top edges are inside, the right and bottom ones are not.
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// Which of the window style's boxes the window has.
struct FrameStyle {
  bool system_menu = false;
  bool maximize_box = false;
  bool minimize_box = false;
};

struct CaptionButton {
  bool enabled = false;
  FrameRect rect;
  int code = 0;
};

// A one-pixel line of a button's glyph, from (x1, y1) up to but not including (x2, y2), as the
// system's line drawing leaves out the last point.
struct GlyphLine {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// What a caption button shows in the base colour, in window coordinates: close a doubled
// cross, minimize a thick bar, maximize a window outline with a thicker top edge.
struct ButtonGlyph {
  std::vector<GlyphLine> lines;
  std::optional<FrameRect> outline;
};
ButtonGlyph GlyphOf(const CaptionButton& button);

class SkinFrame {
 public:
  enum class PressAction { kNone, kDrag, kShowButton };
  enum class ReleaseAction { kNothing, kMinimize, kToggleMaximize, kClose, kNotHandled };

  explicit SkinFrame(FrameStyle style);

  // Places the buttons for a window this wide.
  void LayOut(int window_width);
  // Close, minimize, maximize: the order of the hit test and of hovering.
  const std::array<CaptionButton, 3>& buttons() const { return buttons_; }
  const CaptionButton* Button(int code) const;

  // An enabled button under the point gives its code; else the caption strip (the top
  // kFrameWidth + kCaptionHeight rows, full width) gives kHitCaption; else `default_code`.
  int HitTest(int x, int y, int default_code) const;

  // The pointer moved over the frame: the button to draw normally again (0 none) and the one
  // to draw highlighted (0 none). While one is highlighted the frame wants the leave notice.
  struct HoverChange {
    int normal = 0;
    int highlighted = 0;
  };
  HoverChange MouseMove(int x, int y);
  // The pointer left the frame: the button to draw normally again (0 none).
  int MouseLeave();
  int hover() const { return hover_; }

  // A button goes down: the caption is dragged unless the frame has maximized the window; a
  // caption button is remembered (and drawn normally).
  PressAction ButtonDown(int code);
  // A button comes up over `code`: only over the button it went down on does anything follow.
  ReleaseAction ButtonUp(int code) const;
  // A double click on the caption toggles the size only for a window with a maximize box.
  bool DoubleClickToggles(int code) const { return code == kHitCaption && style_.maximize_box; }

  // The frame's own maximize: to the work area, and back to the rectangle it had before.
  FrameRect ToggleMaximize(const FrameRect& window, const FrameRect& work_area);
  bool maximized() const { return maximized_; }

  bool active() const { return active_; }
  void set_active(bool active) { active_ = active; }

 private:
  FrameStyle style_;
  std::array<CaptionButton, 3> buttons_;
  int pressed_ = 0;
  int hover_ = 0;
  bool active_ = false;
  bool maximized_ = false;
  FrameRect saved_;
};

}  // namespace nox::ui
