/*
 * Checks two RGB/HLS conversions against fixed values: the skin's own, which packs its result into
 * one integer, and the system-style one, which returns an Hls. Hue, luminance and saturation run
 * from 0 to 240 in both. The later tests recolour byte buffers in place, built by Pixels and read
 * back through At, with kMagenta pixels that must survive. The base colour is shared state, so the
 * test that changes it puts the default back.
 */
#include "skin/colour.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kavrin;

namespace {

struct HlsCase {
  const char* name;
  COLORREF colour;
  Hls own;     // our float conversion, truncated
  Hls system;  // the shell's integer conversion, rounded
};

// The two conversions differ where hue is ambiguous: a grey gets hue 0 or 160, and red gets 240 or
// 0, the two ends of the same circle.
const HlsCase kHlsCases[] = {
    {"black", RGB(0, 0, 0), {0, 0, 0}, {160, 0, 0}},
    {"white", RGB(255, 255, 255), {0, 240, 0}, {160, 240, 0}},
    {"grey 128", RGB(128, 128, 128), {0, 120, 0}, {160, 120, 0}},
    {"red", RGB(255, 0, 0), {240, 120, 240}, {0, 120, 240}},
    {"green", RGB(0, 255, 0), {80, 120, 240}, {80, 120, 240}},
    {"blue", RGB(0, 0, 255), {160, 120, 240}, {160, 120, 240}},
    {"yellow", RGB(255, 255, 0), {40, 120, 240}, {40, 120, 240}},
    {"cyan", RGB(0, 255, 255), {120, 120, 240}, {120, 120, 240}},
    {"magenta", RGB(255, 0, 255), {200, 120, 240}, {200, 120, 240}},
    {"dark teal", RGB(20, 90, 100), {125, 56, 160}, {125, 56, 160}},
};

// Hue sits in the lowest byte, luminance in the next and saturation in the third.
Hls Unpack(std::uint32_t p) {
  return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
          static_cast<int>((p >> 16) & 0xFF)};
}

// Three bytes per pixel in the order R, G, B, with no row padding.
std::vector<std::uint8_t> Pixels(std::initializer_list<COLORREF> colours) {
  std::vector<std::uint8_t> px;
  for (COLORREF c : colours) {
    px.push_back(static_cast<std::uint8_t>(GetRValue(c)));
    px.push_back(static_cast<std::uint8_t>(GetGValue(c)));
    px.push_back(static_cast<std::uint8_t>(GetBValue(c)));
  }
  return px;
}

COLORREF At(const std::vector<std::uint8_t>& px, int i) {
  return RGB(px[3 * i], px[3 * i + 1], px[3 * i + 2]);
}

}  // namespace

TEST(Colour, RgbToHlsBothConversionsAgainstKnownValues) {
  for (const auto& c : kHlsCases) {
    EXPECT_EQ(Unpack(RgbToHls(c.colour)), c.own) << c.name;
    EXPECT_EQ(SystemRgbToHls(c.colour), c.system) << c.name;
  }
}

// Going back loses precision: luminance 120 of 240 is 127.5 of 255 and comes out as 127, although
// grey 128 maps to luminance 120.
TEST(Colour, HlsToRgbBothConversionsAgainstKnownValues) {
  struct Case {
    Hls hls;
    COLORREF own, system;
  } cases[] = {
      {{0, 120, 240}, RGB(255, 0, 0), RGB(255, 0, 0)},
      {{240, 120, 240}, RGB(255, 0, 0), RGB(255, 0, 0)},
      {{80, 120, 240}, RGB(0, 255, 0), RGB(0, 255, 0)},
      {{160, 120, 240}, RGB(0, 0, 255), RGB(0, 0, 255)},
      {{160, 120, 0}, RGB(127, 127, 127), RGB(127, 127, 127)},
      {{0, 240, 0}, RGB(255, 255, 255), RGB(255, 255, 255)},
      // The default base colour of the skin.
      {{217, 105, 200}, RGB(204, 18, 125), RGB(205, 18, 125)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HlsToRgb(PackHls(c.hls.hue, c.hls.luminance, c.hls.saturation)), c.own)
        << c.hls.hue << "," << c.hls.luminance << "," << c.hls.saturation;
    EXPECT_EQ(SystemHlsToRgb(c.hls.hue, c.hls.luminance, c.hls.saturation), c.system)
        << c.hls.hue << "," << c.hls.luminance << "," << c.hls.saturation;
  }
}

// Unclamped, luminance 255 would give 255 * 255 / 240 = 270, which does not fit in 8 bits and
// would spill into the next channel.
TEST(Colour, OutOfRangeLuminanceStaysInOneChannel) {
  EXPECT_EQ(HlsToRgb(PackHls(0, 255, 0)), RGB(255, 255, 255));
  EXPECT_EQ(SystemHlsToRgb(0, 255, 0), RGB(255, 255, 255));
}

TEST(Colour, TintKeepsMagentaAndGreysAndMovesHues) {
  auto px = Pixels(
      {kMagenta, RGB(128, 128, 128), RGB(255, 0, 0), RGB(255, 0, 0), kMagenta, RGB(40, 40, 40)});
  // The count is in pixels, not bytes. Hue 80 of 240 is 120 degrees, so full red becomes full
  // green.
  TintPixels(px.data(), px.size() / 3, 80);
  EXPECT_EQ(At(px, 0), kMagenta);
  EXPECT_EQ(At(px, 4), kMagenta);
  // Greys have no saturation, so a new hue must leave their three channels equal.
  for (int i : {1, 5}) {
    COLORREF c = At(px, i);
    EXPECT_EQ(GetRValue(c), GetGValue(c)) << i;
    EXPECT_EQ(GetGValue(c), GetBValue(c)) << i;
  }
  EXPECT_EQ(At(px, 2), RGB(0, 255, 0));
  EXPECT_EQ(At(px, 3), RGB(0, 255, 0));  // same source pixel, cached result
}

TEST(Colour, AdjustLuminanceClampsAt239AndZero) {
  // Grey 244 has luminance 230, grey 11 luminance 10.
  ASSERT_EQ(SystemRgbToHls(RGB(244, 244, 244)).luminance, 230);
  ASSERT_EQ(SystemRgbToHls(RGB(11, 11, 11)).luminance, 10);
  auto light = Pixels({RGB(244, 244, 244), kMagenta});
  AdjustPixelLuminance(light.data(), 2, 20);
  // 230 + 20 is clamped to 239 before converting back.
  EXPECT_EQ(At(light, 0), SystemHlsToRgb(160, 239, 0));
  // 239 * 255 / 240 is 253.9, cut to 253, so a clamped pixel stops short of white.
  EXPECT_EQ(At(light, 0), RGB(253, 253, 253));
  EXPECT_EQ(At(light, 1), kMagenta);
  auto dark = Pixels({RGB(11, 11, 11), kMagenta});
  AdjustPixelLuminance(dark.data(), 2, -20);
  EXPECT_EQ(At(dark, 0), RGB(0, 0, 0));
  EXPECT_EQ(At(dark, 1), kMagenta);
}

TEST(Colour, AdjustLuminanceMovesOnlyLuminance) {
  const COLORREF teal = RGB(20, 90, 100);
  auto px = Pixels({teal});
  AdjustPixelLuminance(px.data(), 1, 20);
  const Hls before = SystemRgbToHls(teal), after = SystemRgbToHls(At(px, 0));
  // The tolerances absorb the rounding to 8-bit channels and back; luminance should go from 56 to
  // about 76.
  EXPECT_NEAR(after.luminance, before.luminance + 20, 1);
  EXPECT_NEAR(after.hue, before.hue, 2);
  EXPECT_NEAR(after.saturation, before.saturation, 3);
}

TEST(Colour, BaseColourDefaultsToHue217) {
  SetBaseColour(std::nullopt);
  // Hue 217 of 240 is 325.5 degrees, luminance 105 and saturation 200 of 240: worked out by
  // hand, about RGB(204.5, 18.6, 125.5).
  const COLORREF c = GetBaseColour();
  EXPECT_NEAR(GetRValue(c), 204.5, 2);
  EXPECT_NEAR(GetGValue(c), 18.6, 2);
  EXPECT_NEAR(GetBValue(c), 125.5, 2);
  const Hls h = SystemRgbToHls(c);
  EXPECT_NEAR(h.hue, 217, 1);
  EXPECT_NEAR(h.luminance, 105, 1);
  EXPECT_NEAR(h.saturation, 200, 2);
  SetBaseColour(RGB(1, 2, 3));
  EXPECT_EQ(GetBaseColour(), RGB(1, 2, 3));
  SetBaseColour(std::nullopt);
}
