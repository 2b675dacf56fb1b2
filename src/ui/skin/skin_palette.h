// The window frame's colours, all derived from one base colour by changes of lightness and
// saturation (integer arithmetic, each result kept to one byte).
#pragma once

#include "ui/skin/hls_color.h"

namespace nox::ui {

// The main window's base colour (red 0, green 105, blue 175) and the client area's background.
inline constexpr std::uint32_t kSkinBaseColorRef = 0xAF6900;
inline constexpr std::uint32_t kSkinBackgroundColorRef = 0xFFF9EF;

struct SkinPalette {
  Rgb base;              // title text, button glyphs, the outermost frame line
  Rgb frame_light;       // the two inner frame lines and the caption's last row
  Rgb frame_top;         // the top strip of the frame
  Rgb caption_active_top;
  Rgb caption_active_bottom;
  Rgb caption_inactive_top;
  Rgb caption_inactive_bottom;
  Rgb button_face;
  Rgb button_face_highlighted;
  Rgb button_edge;
  Rgb background;
};

// The colour at lightness L + (255 - L) p / 100 and saturation S + (255 - S) q / 100.
Rgb GradientColour(Hls base, int p, int q);

SkinPalette MakeSkinPalette(Rgb base);

}  // namespace nox::ui
