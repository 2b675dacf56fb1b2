/*
 * Works out the frame's colours by moving the base colour's lightness and saturation a set
 * percentage of the way to 255, with the hue kept.
 */
#include "ui/skin/skin_palette.h"

namespace nox::ui {
namespace {

Rgb WithLightnessAndSaturation(Hls base, int lightness, int saturation) {
  return HlsToRgb({base.hue, static_cast<std::uint8_t>(lightness), static_cast<std::uint8_t>(saturation)});
}

}  // namespace

Rgb GradientColour(Hls base, int p, int q) {
  const int l = base.lightness;
  const int s = base.saturation;
  // With l = 88 and p = 70 this gives 88 + 11690 / 100 = 204; p and q from 0 to 100 keep both
  // results within a byte.
  return WithLightnessAndSaturation(base, l + (255 - l) * p / 100, s + (255 - s) * q / 100);
}

SkinPalette MakeSkinPalette(Rgb base) {
  const Hls hls = RgbToHls(base);
  const int l = hls.lightness;
  const int s = hls.saturation;
  // The same kind of step at 30 per cent, multiplied out: 7650 is 30 * 255.
  const int button_saturation = s + (7650 - 30 * s) / 100;
  SkinPalette palette;
  palette.base = base;
  palette.frame_light = WithLightnessAndSaturation(hls, l + (17850 - 70 * l) / 100, s);
  palette.frame_top = WithLightnessAndSaturation(hls, l + (20400 - 80 * l) / 100, s);
  palette.caption_active_top = GradientColour(hls, 70, 30);
  palette.caption_active_bottom = GradientColour(hls, 99, 20);
  palette.caption_inactive_top = GradientColour(hls, 99, 30);
  palette.caption_inactive_bottom = GradientColour(hls, 70, 20);
  palette.button_face = WithLightnessAndSaturation(hls, l + (21675 - 85 * l) / 100, button_saturation);
  // A full step: lightness is 255 for any l.
  palette.button_face_highlighted = WithLightnessAndSaturation(hls, l + (25500 - 100 * l) / 100, button_saturation);
  palette.button_edge = WithLightnessAndSaturation(hls, l + (12750 - 50 * l) / 100, button_saturation);
  palette.background = Rgb::FromColorRef(kSkinBackgroundColorRef);
  return palette;
}

}  // namespace nox::ui
