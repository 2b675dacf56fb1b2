#include "ui/win32/skin_dialog.h"

#include <string>

namespace nox::ui {
namespace {

COLORREF ToColorRef(Rgb colour) { return RGB(colour.red, colour.green, colour.blue); }

// The style bits that the frame draws itself; they are taken off the window.
constexpr LONG kSystemFrameStyle = WS_CAPTION | WS_THICKFRAME;

FrameStyle ReadFrameStyle(HWND window) {
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  return {.system_menu = (style & WS_SYSMENU) != 0,
          .maximize_box = (style & WS_MAXIMIZEBOX) != 0,
          .minimize_box = (style & WS_MINIMIZEBOX) != 0};
}

// A point of a non-client mouse message, relative to the window's top-left corner.
POINT WindowPoint(HWND window, LPARAM lparam) {
  // Screen coordinates are negative left of or above the primary monitor, so each word goes
  // through short. With the window's left edge at -200 and a low word of 0xFF9C (-100), x is 100.
  RECT frame{};
  GetWindowRect(window, &frame);
  return {static_cast<short>(LOWORD(lparam)) - frame.left, static_cast<short>(HIWORD(lparam)) - frame.top};
}

// Owns a pen or brush. Declare it before the Selection that uses it: destruction runs in reverse,
// so the object is out of the device context when it is deleted.
class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ object) : object_(object) {}
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  ~GdiObject() {
    if (object_) DeleteObject(object_);
  }
  HGDIOBJ get() const { return object_; }

 private:
  HGDIOBJ object_;
};

// Selects an object into a device context for one scope.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection() { SelectObject(dc_, previous_); }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An off-screen picture of `area`, drawn in the same coordinates as the target and copied
// there whole, so that the frame never flickers.
class OffscreenArea {
 public:
  // The bitmap is made from target because a new memory context holds a monochrome one. previous_
  // must stay declared after dc_ and bitmap_, which its initialiser uses.
  OffscreenArea(HDC target, const RECT& area)
      : target_(target),
        area_(area),
        dc_(CreateCompatibleDC(target)),
        bitmap_(CreateCompatibleBitmap(target, area.right - area.left, area.bottom - area.top)),
        previous_(SelectObject(dc_, bitmap_)) {
    // With area.left at 4, a pixel drawn at x = 4 lands in the bitmap's column 0.
    SetViewportOrgEx(dc_, -area.left, -area.top, nullptr);
  }
  OffscreenArea(const OffscreenArea&) = delete;
  OffscreenArea& operator=(const OffscreenArea&) = delete;
  ~OffscreenArea() {
    // The origin goes back to zero so that the copy reads from the bitmap's corner. Any Selection
    // on this context must have ended by now, so declare it after the OffscreenArea.
    SetViewportOrgEx(dc_, 0, 0, nullptr);
    BitBlt(target_, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top, dc_, 0, 0, SRCCOPY);
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC get() const { return dc_; }

 private:
  HDC target_;
  RECT area_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
};

void FrameWith(HDC dc, const RECT& rect, Rgb colour) {
  GdiObject brush(CreateSolidBrush(ToColorRef(colour)));
  ::FrameRect(dc, &rect, static_cast<HBRUSH>(brush.get()));
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

TRIVERTEX Vertex(int x, int y, Rgb colour) {
  TRIVERTEX vertex{};
  vertex.x = x;
  vertex.y = y;
  // GradientFill takes 16-bit channels, so the byte becomes the high one: 175 turns into 0xAF00.
  vertex.Red = static_cast<COLOR16>(colour.red << 8);
  vertex.Green = static_cast<COLOR16>(colour.green << 8);
  vertex.Blue = static_cast<COLOR16>(colour.blue << 8);
  return vertex;
}

}  // namespace

// frame_ starts with a placeholder style, since no window is known yet; ProcessWindowMessage puts
// the real one in.
CSkinDialogImpl::CSkinDialogImpl(std::uint32_t base_color_ref)
    : palette_(MakeSkinPalette(Rgb::FromColorRef(base_color_ref))), frame_(FrameStyle{}) {}

bool CSkinDialogImpl::ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  // Read once, at the first message; a later change of the style bits is not noticed.
  if (!style_read_) {
    frame_ = SkinFrame(ReadFrameStyle(window));
    style_read_ = true;
  }
  switch (message) {
    case WM_ACTIVATE:
      // Set before the redraw, because RDW_UPDATENOW paints at once and PaintFrame picks the
      // caption's colours by this flag.
      frame_.set_active(LOWORD(wparam) != WA_INACTIVE);
      RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
      result = 0;
      return true;
    case WM_SETTEXT:
      // The new text has to be stored first, because the repaint that FitToClient brings about
      // reads the title from the window.
      result = DefWindowProcW(window, message, wparam, lparam);
      FitToClient(window);
      return true;
    case WM_ERASEBKGND:
      EraseBackground(window, reinterpret_cast<HDC>(wparam));
      result = 0;
      return true;
    case WM_SETFONT:
      // The dialog manager keeps the font itself: this only takes the frame over.
      OnSetFont(window);
      return false;
    case WM_NCCALCSIZE:
      result = OnNcCalcSize(window, wparam, lparam);
      return true;
    case WM_NCHITTEST: {
      const LRESULT standard = DefWindowProcW(window, message, wparam, lparam);
      const POINT point = WindowPoint(window, lparam);
      result = frame_.HitTest(point.x, point.y, static_cast<int>(standard));
      return true;
    }
    case WM_NCPAINT:
      PaintFrame(window);
      result = 0;
      return true;
    case WM_NCMOUSEMOVE: {
      result = DefWindowProcW(window, message, wparam, lparam);
      const POINT point = WindowPoint(window, lparam);
      const SkinFrame::HoverChange change = frame_.MouseMove(point.x, point.y);
      if (change.normal) DrawButton(window, change.normal, false);
      if (change.highlighted) DrawButton(window, change.highlighted, true);
      if (frame_.hover()) {
        // One request yields one WM_NCMOUSELEAVE, so it is renewed on each move while a button is
        // hovered; without it the button would stay highlighted once the pointer had left.
        TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE | TME_NONCLIENT, window, 0};
        TrackMouseEvent(&leave);
      }
      return true;
    }
    case WM_NCMOUSELEAVE:
      if (const int was = frame_.MouseLeave()) DrawButton(window, was, false);
      result = 0;
      return true;
    case WM_NCLBUTTONDOWN:
      // wparam is the hit-test code that WM_NCHITTEST returned. The system's handling runs for a
      // drag alone, so it does not track the caption buttons itself.
      switch (frame_.ButtonDown(static_cast<int>(wparam))) {
        case SkinFrame::PressAction::kDrag:
          // The system's own move loop drags the window by its caption.
          DefWindowProcW(window, WM_NCLBUTTONDOWN, HTCAPTION, lparam);
          break;
        case SkinFrame::PressAction::kShowButton:
          DrawButton(window, static_cast<int>(wparam), false);
          break;
        case SkinFrame::PressAction::kNone:
          break;
      }
      result = 0;
      return true;
    case WM_NCLBUTTONUP:
      result = 0;
      switch (frame_.ButtonUp(static_cast<int>(wparam))) {
        case SkinFrame::ReleaseAction::kNothing:
          return true;
        case SkinFrame::ReleaseAction::kMinimize:
          PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
          // For an owned window GetParent gives the owner, which is then minimized along with the
          // dialog.
          if (HWND parent = GetParent(window)) PostMessageW(parent, WM_SYSCOMMAND, SC_MINIMIZE, 0);
          return true;
        case SkinFrame::ReleaseAction::kToggleMaximize:
          ToggleMaximize(window);
          return true;
        case SkinFrame::ReleaseAction::kClose:
          PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
          return true;
        case SkinFrame::ReleaseAction::kNotHandled:
          return false;
      }
      return false;
    case WM_NCLBUTTONDBLCLK:
      if (frame_.DoubleClickToggles(static_cast<int>(wparam))) ToggleMaximize(window);
      result = 0;
      return true;
    case WM_SYSCOMMAND:
      // The system uses the low four bits itself, so they are masked off: 0xF032 becomes 0xF030,
      // SC_MAXIMIZE. A minimized window is left to the system.
      if (!IsIconic(window) && (wparam & 0xFFF0) == SC_MAXIMIZE) {
        ToggleMaximize(window);
        result = 0;
        return true;
      }
      return false;
  }
  return false;
}

// Strips the bits, then reads the title and sets it again. That sends WM_SETTEXT, which leads to
// FitToClient, and the SWP_FRAMECHANGED there makes the new style bits take effect.
void CSkinDialogImpl::OnSetFont(HWND window) {
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  if (style & kSystemFrameStyle) SetWindowLongW(window, GWL_STYLE, style & ~kSystemFrameStyle);
  const LONG extended = GetWindowLongW(window, GWL_EXSTYLE);
  if (extended & WS_EX_DLGMODALFRAME) SetWindowLongW(window, GWL_EXSTYLE, extended & ~WS_EX_DLGMODALFRAME);
  const int length = GetWindowTextLengthW(window);
  std::wstring title(static_cast<size_t>(length) + 1, L'\0');
  // GetWindowTextLengthW may report more than the real length, so the string is cut to the count
  // actually copied.
  title.resize(static_cast<size_t>(GetWindowTextW(window, title.data(), length + 1)));
  // Setting the text again sizes the window to its new frame.
  SetWindowTextW(window, title.c_str());
}

// Keeps the client area's size and builds the window around it. OnNcCalcSize takes off the same
// widths: a client 300 wide gives a window of 300 + 2 * kFrameWidth and comes back as 300.
void CSkinDialogImpl::FitToClient(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  SetWindowPos(window, nullptr, 0, 0, client.right - client.left + 2 * kFrameWidth,
               client.bottom - client.top + kCaptionHeight + 2 * kFrameWidth,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

LRESULT CSkinDialogImpl::OnNcCalcSize(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* sizes = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
  // Copied first, because DefWindowProcW overwrites this rectangle. Reading it also works for
  // wparam 0, where lparam points to a single RECT, since the structure begins with one.
  const RECT proposed = sizes->rgrc[0];
  const LRESULT standard = DefWindowProcW(window, WM_NCCALCSIZE, wparam, lparam);
  if (wparam == 0 || IsIconic(window)) return standard;
  // The buttons are placed by the full window width here, so the layout follows a resize before
  // the frame is painted.
  frame_.LayOut(proposed.right - proposed.left);
  sizes->rgrc[0] = {proposed.left + kFrameWidth, proposed.top + kFrameWidth + kCaptionHeight,
                    proposed.right - kFrameWidth, proposed.bottom - kFrameWidth};
  return standard;
}

void CSkinDialogImpl::PaintFrame(HWND window) {
  WindowDc dc(window);
  if (!dc.get()) return;
  RECT bounds{};
  GetWindowRect(window, &bounds);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  RECT rect{0, 0, width, height};
  RECT inner = rect;
  InflateRect(&inner, -1, -1);
  FrameWith(dc.get(), inner, palette_.frame_light);
  InflateRect(&inner, -1, -1);
  FrameWith(dc.get(), inner, palette_.frame_light);
  FrameWith(dc.get(), RECT{0, 0, width, kFrameWidth}, palette_.frame_top);
  FrameWith(dc.get(), rect, palette_.base);

  const RECT caption{kFrameWidth, kFrameWidth, width - kFrameWidth, kFrameWidth + kCaptionHeight};
  if (caption.left < 0 || caption.top < 0 || caption.right < 0 || caption.bottom < 0) return;
  OffscreenArea area(dc.get(), caption);
  const HDC draw = area.get();
  const bool active = frame_.active();
  TRIVERTEX ends[2] = {
      Vertex(caption.left, caption.top, active ? palette_.caption_active_top : palette_.caption_inactive_top),
      Vertex(caption.right, caption.bottom, active ? palette_.caption_active_bottom : palette_.caption_inactive_bottom)};
  GRADIENT_RECT span{0, 1};
  GradientFill(draw, ends, 2, &span, 1, GRADIENT_FILL_RECT_V);
  {
    GdiObject pen(CreatePen(PS_SOLID, 1, ToColorRef(palette_.frame_light)));
    Selection use(draw, pen.get());
    Line(draw, caption.left, caption.bottom - 1, caption.right, caption.bottom - 1);
  }
  // The caption shows the icon alone: the window's text names it for the task bar only.
  if (auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0))) {
    DrawIconEx(draw, 6, 5, icon, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0, nullptr, DI_NORMAL);
  }
  for (const CaptionButton& button : frame_.buttons()) {
    if (button.enabled) DrawButton(draw, button, false);
  }
}

// Works in window coordinates, so the same code serves the off-screen caption and a WindowDc.
void CSkinDialogImpl::DrawButton(HDC dc, const CaptionButton& button, bool highlighted) const {
  const FrameRect& r = button.rect;
  {
    GdiObject pen(CreatePen(PS_SOLID, 1, ToColorRef(palette_.button_edge)));
    GdiObject brush(
        CreateSolidBrush(ToColorRef(highlighted ? palette_.button_face_highlighted : palette_.button_face)));
    Selection use_pen(dc, pen.get());
    Selection use_brush(dc, brush.get());
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
  GdiObject glyph_pen(CreatePen(PS_SOLID, 1, ToColorRef(palette_.base)));
  Selection use(dc, glyph_pen.get());
  const ButtonGlyph glyph = GlyphOf(button);
  for (const GlyphLine& line : glyph.lines) Line(dc, line.x1, line.y1, line.x2, line.y2);
  if (glyph.outline) {
    const RECT outline{glyph.outline->left, glyph.outline->top, glyph.outline->right, glyph.outline->bottom};
    FrameWith(dc, outline, palette_.base);
  }
}

// Redraws one button straight onto the window; an unknown code or a disabled button draws nothing.
void CSkinDialogImpl::DrawButton(HWND window, int code, bool highlighted) const {
  const CaptionButton* button = frame_.Button(code);
  if (button == nullptr || !button->enabled) return;
  WindowDc dc(window);
  if (dc.get()) DrawButton(dc.get(), *button, highlighted);
}

void CSkinDialogImpl::ToggleMaximize(HWND window) {
  RECT current{};
  RECT work{};
  GetWindowRect(window, &current);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // frame_ keeps the maximized state and picks the target. MoveWindow only moves and sizes, so the
  // system does not count the window as maximized.
  const FrameRect target = frame_.ToggleMaximize({current.left, current.top, current.right, current.bottom},
                                                 {work.left, work.top, work.right, work.bottom});
  MoveWindow(window, target.left, target.top, target.width(), target.height(), TRUE);
  if (frame_.maximized()) InvalidateRect(window, nullptr, TRUE);
}

void CSkinDialogImpl::EraseBackground(HWND window, HDC dc) const {
  RECT client{};
  GetClientRect(window, &client);
  if (client.left < 0 || client.top < 0 || client.right < 0 || client.bottom < 0 || dc == nullptr) return;
  OffscreenArea area(dc, client);
  // Rectangle also draws an outline, so the pen has the background colour too and no edge shows.
  GdiObject pen(CreatePen(PS_SOLID, 1, ToColorRef(palette_.background)));
  GdiObject brush(CreateSolidBrush(ToColorRef(palette_.background)));
  Selection use_pen(area.get(), pen.get());
  Selection use_brush(area.get(), brush.get());
  Rectangle(area.get(), client.left, client.top, client.right, client.bottom);
}

}  // namespace nox::ui
