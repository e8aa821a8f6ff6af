#pragma once
// Colour operations of the skin: the 0..240 HLS scale, our own float conversion, the
// classic integer conversion of the desktop shell, and recolouring of pixel buffers.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kavrin {

using COLORREF = std::uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// The transparent colour of every skin image; never recoloured.
constexpr COLORREF kMagenta = 0xFF00FF;

struct Hls {
  int hue = 0;
  int luminance = 0;
  int saturation = 0;
  bool operator==(const Hls&) const = default;
};

// Integer arithmetic with rounding, as the desktop shell's ColorRGBToHLS/ColorHLSToRGB.
// Greys come out with hue 160.
Hls SystemRgbToHls(COLORREF colour);
COLORREF SystemHlsToRgb(int hue, int luminance, int saturation);

// Our own single-precision conversion with truncation; hue, luminance and saturation are
// bytes 0, 1 and 2 of the result.
std::uint32_t RgbToHls(COLORREF colour);
COLORREF HlsToRgb(std::uint32_t packed_hls);
constexpr std::uint32_t PackHls(int h, int l, int s) {
  return static_cast<std::uint32_t>((h & 0xFF) | ((l & 0xFF) << 8) | ((s & 0xFF) << 16));
}

// Pixel buffers are tightly packed RGB triples (wxImage layout). Magenta pixels stay as
// they are; runs of equal pixels are converted once (one-entry cache).
void TintPixels(std::uint8_t* rgb, std::size_t pixel_count, int hue);
void AdjustPixelLuminance(std::uint8_t* rgb, std::size_t pixel_count, int delta);

// The skin's base colour: "clrBase" of the profile section "Settings\SystemColor" when the
// shell has set it, else SystemHlsToRgb(217, 105, 200).
COLORREF DefaultBaseColour();
COLORREF GetBaseColour();
void SetBaseColour(std::optional<COLORREF> colour);

}  // namespace kavrin
