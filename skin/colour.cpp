/*
 * Converts colours between RGB and HLS in two separate ways and recolours pixel buffers with them.
 * The integer pair rounds and serves luminance changes and the default base colour; the float pair
 * truncates and serves tinting, so the two can give different numbers for one colour. Tinting and
 * luminance changes each hand a conversion to a shared loop that works in place. The base colour
 * is one value for the whole process, kept without a lock.
 */
#include "skin/colour.h"

#include <algorithm>

namespace kavrin {

namespace {

constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;

// One hue sector of the integer conversion: n1..n2 ramp over a sixth of the circle.
int HueToChannel(int n1, int n2, int hue) {
  // Callers pass a hue up to 80 either side of 0..240, so one correction is enough: 200 + 80 = 280
  // becomes 40.
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  // Adding 20, half the divisor 40, rounds the ramp to nearest: n1 = 10, n2 = 50, hue = 20 gives
  // 10 + 820 / 40 = 30.
  if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3)
    return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  return n1;
}

float HueChannel(float m1, float m2, float h) {
  if (h > 360.0f)
    h -= 360.0f;
  else if (h < 0.0f)
    h += 360.0f;
  float v;
  if (h < 60.0f)
    v = m1 + (m2 - m1) * h / 60.0f;
  else if (h < 180.0f)
    v = m2;
  else if (h < 240.0f)
    v = m1 + (m2 - m1) * (240.0f - h) / 60.0f;
  else
    v = m1;
  return v;
}

std::optional<COLORREF> g_base_colour;

}  // namespace

Hls SystemRgbToHls(COLORREF colour) {
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  Hls out;
  out.luminance = ((mx + mn) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  // Leaving here for greys also keeps delta, the divisor below, from being zero.
  if (mx == mn) {
    out.hue = kHlsMax * 2 / 3;  // undefined hue of a grey
    return out;
  }
  const int delta = mx - mn;
  if (out.luminance <= kHlsMax / 2)
    out.saturation = (delta * kHlsMax + (mx + mn) / 2) / (mx + mn);
  else
    out.saturation = (delta * kHlsMax + (2 * kRgbMax - mx - mn) / 2) / (2 * kRgbMax - mx - mn);
  const int rd = ((mx - r) * (kHlsMax / 6) + delta / 2) / delta;
  const int gd = ((mx - g) * (kHlsMax / 6) + delta / 2) / delta;
  const int bd = ((mx - b) * (kHlsMax / 6) + delta / 2) / delta;
  int h;
  // Magenta has bd = 0 and gd = 40, so h is -40 and wraps to 200.
  if (r == mx)
    h = bd - gd;
  else if (g == mx)
    h = kHlsMax / 3 + rd - bd;
  else
    h = kHlsMax * 2 / 3 + gd - rd;
  if (h < 0) h += kHlsMax;
  if (h > kHlsMax) h -= kHlsMax;
  out.hue = h;
  return out;
}

COLORREF SystemHlsToRgb(int hue, int luminance, int saturation) {
  if (saturation == 0) {
    const int v = std::clamp(luminance * kRgbMax / kHlsMax, 0, 255);
    return RGB(v, v, v);
  }
  int m2;
  if (luminance <= kHlsMax / 2)
    m2 = (luminance * (kHlsMax + saturation) + kHlsMax / 2) / kHlsMax;
  else
    m2 = luminance + saturation - (luminance * saturation + kHlsMax / 2) / kHlsMax;
  // m1 mirrors m2 around the luminance: luminance 120 with saturation 240 gives m2 = 240 and m1 =
  // 0, the widest spread.
  const int m1 = 2 * luminance - m2;
  auto channel = [&](int h) {
    return std::clamp((HueToChannel(m1, m2, h) * kRgbMax + kHlsMax / 2) / kHlsMax, 0, 255);
  };
  return RGB(channel(hue + kHlsMax / 3), channel(hue), channel(hue - kHlsMax / 3));
}

std::uint32_t RgbToHls(COLORREF colour) {
  const float r = static_cast<float>(GetRValue(colour));
  const float g = static_cast<float>(GetGValue(colour));
  const float b = static_cast<float>(GetBValue(colour));
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  const float sum = mx + mn;
  const float delta = mx - mn;
  const float l = sum / 510.0f;
  float s = 0.0f, h = 0.0f;
  if (mx != mn) {
    s = l <= 0.5f ? delta / sum : delta / (510.0f - sum);
    const float rr = (mx - r) / delta, gg = (mx - g) / delta, bb = (mx - b) / delta;
    // The last channel equal to the maximum decides.
    if (r == mx) h = (6.0f + bb - gg) * 60.0f;
    if (g == mx) h = (2.0f + rr - bb) * 60.0f;
    if (b == mx) h = (4.0f + gg - rr) * 60.0f;
    // Pure red lands on exactly 360, which is not wrapped, so its hue byte is 240 where
    // SystemRgbToHls gives 0; HlsToRgb reads both as red.
    if (h > 360.0f) h -= 360.0f;
  }
  const int hue = static_cast<int>(h * 240.0f / 360.0f);
  const int lum = static_cast<int>(l * 240.0f);
  const int sat = static_cast<int>(s * 240.0f);
  return PackHls(hue, lum, sat);
}

COLORREF HlsToRgb(std::uint32_t packed) {
  const float l = static_cast<float>((packed >> 8) & 0xFF) / 240.0f;
  const float s = static_cast<float>((packed >> 16) & 0xFF) / 240.0f;
  const float h = static_cast<float>(packed & 0xFF) * 360.0f / 240.0f;
  if (s == 0.0f) {
    // Inputs past 240 would carry into the next channel; keep them inside one byte.
    const int v = std::min(static_cast<int>(l * 255.0f), 255);
    return RGB(v, v, v);
  }
  const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  auto channel = [&](float hh) { return static_cast<int>(HueChannel(m1, m2, hh) * 255.0f) & 0xFF; };
  return RGB(channel(h + 120.0f), channel(h), channel(h - 120.0f));
}

namespace {

template <typename Convert>
void RecolourPixels(std::uint8_t* rgb, std::size_t count, Convert convert) {
  // Black equals the initial cached_in, so without this flag a leading black pixel would be
  // written back unconverted.
  bool have_cached = false;
  COLORREF cached_in = 0, cached_out = 0;
  for (std::size_t i = 0; i < count; ++i, rgb += 3) {
    const COLORREF px = RGB(rgb[0], rgb[1], rgb[2]);
    if (px == kMagenta) continue;
    if (!have_cached || px != cached_in) {
      cached_in = px;
      cached_out = convert(px);
      have_cached = true;
    }
    rgb[0] = static_cast<std::uint8_t>(GetRValue(cached_out));
    rgb[1] = static_cast<std::uint8_t>(GetGValue(cached_out));
    rgb[2] = static_cast<std::uint8_t>(GetBValue(cached_out));
  }
}

}  // namespace

void TintPixels(std::uint8_t* rgb, std::size_t pixel_count, int hue) {
  RecolourPixels(rgb, pixel_count, [hue](COLORREF px) {
    const std::uint32_t hls = RgbToHls(px);
    // Only the hue byte is replaced. Greys have saturation 0 and stay grey, though truncation can
    // darken them by a step: 100 gives luminance 94, which converts back to 99.
    return HlsToRgb((hls & 0xFFFF00u) | static_cast<std::uint32_t>(hue & 0xFF));
  });
}

void AdjustPixelLuminance(std::uint8_t* rgb, std::size_t pixel_count, int delta) {
  RecolourPixels(rgb, pixel_count, [delta](COLORREF px) {
    Hls hls = SystemRgbToHls(px);
    if (delta != 0) {
      const int l = hls.luminance + delta;
      // The result stops at 239, one short of 240, where any hue and saturation would come out
      // white.
      hls.luminance = l >= 239 ? 239 : l < 0 ? 0 : l;
    }
    return SystemHlsToRgb(hls.hue, hls.luminance, hls.saturation);
  });
}

// Works out to RGB(205, 18, 125): the limits are 193 and 17, red takes the upper, green the lower,
// and blue sits on the falling ramp at 118.
COLORREF DefaultBaseColour() { return SystemHlsToRgb(217, 105, 200); }

COLORREF GetBaseColour() { return g_base_colour.value_or(DefaultBaseColour()); }

void SetBaseColour(std::optional<COLORREF> colour) { g_base_colour = colour; }

}  // namespace kavrin
