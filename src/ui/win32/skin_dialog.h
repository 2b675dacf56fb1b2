// The main window's own frame on Windows: the system's caption and border are removed when the
// dialog gets its font, and the frame draws its own (frame lines, a caption gradient, the small
// icon, the title and caption buttons that react to hovering and clicking), all in colours
// derived from one base colour. The dialog passes it every message its routing leaves.
#pragma once

#include <windows.h>

#include "ui/skin/skin_frame.h"
#include "ui/skin/skin_palette.h"

namespace nox::ui {

class CSkinDialogImpl {
 public:
  explicit CSkinDialogImpl(std::uint32_t base_color_ref = kSkinBaseColorRef);

  // True when the frame handled the message; `result` is then the message's result.
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

  const SkinFrame& frame() const { return frame_; }

 private:
  void OnSetFont(HWND window);
  void FitToClient(HWND window);
  LRESULT OnNcCalcSize(HWND window, WPARAM wparam, LPARAM lparam);
  void PaintFrame(HWND window);
  void DrawButton(HDC dc, const CaptionButton& button, bool highlighted) const;
  void DrawButton(HWND window, int code, bool highlighted) const;
  void ToggleMaximize(HWND window);
  void EraseBackground(HWND window, HDC dc) const;

  SkinPalette palette_;
  SkinFrame frame_;
  bool style_read_ = false;
};

}  // namespace nox::ui
