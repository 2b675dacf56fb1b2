#include "ui/skin/hls_color.h"

#include <algorithm>

namespace nox::ui {
namespace {

std::uint8_t ToByte(double fraction) { return static_cast<std::uint8_t>(fraction * 255); }

// One channel from the two HLS bounds, at `hue` degrees brought once into 0-360.
double Channel(double m1, double m2, double hue) {
  if (hue < 0) hue += 360;
  if (hue > 360) hue -= 360;
  if (hue < 60) return m1 + (m2 - m1) * hue / 60;
  if (hue < 180) return m2;
  if (hue < 240) return m1 + (m2 - m1) * (240 - hue) / 60;
  return m1;
}

}  // namespace

Hls RgbToHls(Rgb colour) {
  const double red = colour.red;
  const double green = colour.green;
  const double blue = colour.blue;
  const double max = std::max({red, green, blue});
  const double min = std::min({red, green, blue});
  const double lightness = (max + min) / 510;
  Hls result;
  result.lightness = ToByte(lightness);
  if (max == min) return result;
  const double delta = max - min;
  const double saturation = lightness <= 0.5 ? delta / (max + min) : delta / (510 - max - min);
  result.saturation = ToByte(saturation);
  // Ties go to blue, then to green.
  double hue = 0;
  if (blue == max) {
    hue = 60 * (4 + (red - green) / delta);
  } else if (green == max) {
    hue = 60 * (2 + (blue - red) / delta);
  } else {
    hue = 60 * ((green - blue) / delta + 6);
  }
  if (hue > 360) hue -= 360;
  result.hue = static_cast<std::uint8_t>(hue * 255 / 360);
  return result;
}

Rgb HlsToRgb(Hls colour) {
  if (colour.saturation == 0) return {colour.lightness, colour.lightness, colour.lightness};
  const double saturation = colour.saturation / 255.0;
  const double lightness = colour.lightness / 255.0;
  const double hue = colour.hue * 360.0 / 255;
  const double m2 = lightness <= 0.5 ? lightness + saturation * lightness : lightness + saturation - lightness * saturation;
  const double m1 = 2 * lightness - m2;
  return {ToByte(Channel(m1, m2, hue + 120)), ToByte(Channel(m1, m2, hue)), ToByte(Channel(m1, m2, hue - 120))};
}

}  // namespace nox::ui
