// Colours in the HLS model as the window's frame derives them: hue, lightness and saturation
// each in one byte (hue 0-255 for 0-360 degrees), converted to and from RGB with truncation
// at every step, so that both platforms draw the very same bytes.
#pragma once

#include <cstdint>

namespace nox::ui {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  // A COLORREF: 0x00BBGGRR.
  static constexpr Rgb FromColorRef(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
            static_cast<std::uint8_t>((value >> 16) & 0xFF)};
  }
  constexpr std::uint32_t ToColorRef() const {
    return red | static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(blue) << 16;
  }
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Hls {
  std::uint8_t hue = 0;
  std::uint8_t lightness = 0;
  std::uint8_t saturation = 0;
  friend bool operator==(const Hls&, const Hls&) = default;
};

Hls RgbToHls(Rgb colour);
Rgb HlsToRgb(Hls colour);

}  // namespace nox::ui
