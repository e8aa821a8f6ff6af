// Overlay store rules and what each overlay kind draws over the picture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/font.h"
#include "engine/render/overlay_store.h"
#include "render_test_util.h"

namespace kavrin {
namespace {

using test::Image;
using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::Rgb;

// Reads a stored overlay's colour through the Inspect callback; a missing id fails the check and
// yields 0.
std::uint32_t ColourOf(const OverlayStore& store, std::uint16_t id) {
  std::uint32_t colour = 0;
  EXPECT_TRUE(store.Inspect(id, [&](const Overlay& o) { colour = o.colour(); }));
  return colour;
}

TEST(OverlayStoreRules, AddReplaceRemoveAndClear) {
  // Inserted as 5, 1, 3 and listed as 1, 3, 5: Ids() comes out ascending.
  OverlayStore store;
  store.Put(5, std::make_unique<LineOverlay>(0, 0, 1, 1, 1, 0x0000FF, 255));
  store.Put(1, std::make_unique<LineOverlay>(0, 0, 1, 1, 1, 0x00FF00, 255));
  store.Put(3, std::make_unique<LineOverlay>(0, 0, 1, 1, 1, 0xFF0000, 255));
  EXPECT_EQ(store.Ids(), (std::vector<std::uint16_t>{1, 3, 5}));

  store.Remove(4);  // never added
  EXPECT_EQ(store.Ids(), (std::vector<std::uint16_t>{1, 3, 5}));

  // An id in use is replaced, so the size stays 3; alpha 255 becomes the top byte 0xFF.
  store.Put(3, std::make_unique<LineOverlay>(0, 0, 1, 1, 1, 0x123456, 255));
  EXPECT_EQ(store.size(), 3u);
  EXPECT_EQ(ColourOf(store, 3), 0xFF123456u);

  store.Remove(1);
  EXPECT_EQ(store.Ids(), (std::vector<std::uint16_t>{3, 5}));
  store.Clear();
  EXPECT_EQ(store.size(), 0u);
  store.Remove(3);
  EXPECT_EQ(store.size(), 0u);
}

// The separate alpha wins over the one in the colour: 0xFF123456 with 128 (0x80) is stored as
// 0x80123456.
TEST(OverlayColour, AlphaReplacesTheTopByte) {
  const struct {
    std::uint32_t colour;
    std::uint8_t alpha;
    std::uint32_t stored;
  } cases[] = {
      {0xFF123456, 128, 0x80123456},
      {0x00FF0000, 255, 0xFFFF0000},
      {0xFFFFFFFF, 0, 0x00FFFFFF},
  };
  for (const auto& c : cases) {
    RectangleOverlay o(0, 0, 1, 1, 1, c.colour, c.alpha);
    EXPECT_EQ(o.colour(), c.stored);
    EXPECT_EQ(o.alpha(), c.alpha);
  }
}

TEST(OverlayShapes, OutlinesAreClosedWithTheirFirstPoint) {
  // Flat x, y pairs, so the count 3 means points; the closing copy of (10, 10) makes 4.
  const int tri[] = {10, 10, 50, 10, 30, 40};
  PolygonOverlay polygon(tri, 3, 2, 0xFFFFFF, 255);
  ASSERT_EQ(polygon.points().size(), 4u);
  EXPECT_EQ(polygon.points().back().x, 10);
  EXPECT_EQ(polygon.points().back().y, 10);

  // The arguments are left, top, right and bottom, not a size, so the opposite corner is (3, 4).
  RectangleOverlay rect(1, 2, 3, 4, 1, 0, 255);
  const std::vector<std::pair<float, float>> expected = {{1, 2}, {3, 2}, {3, 4}, {1, 4}, {1, 2}};
  ASSERT_EQ(rect.points().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rect.points()[i].x, expected[i].first);
    EXPECT_EQ(rect.points()[i].y, expected[i].second);
  }
}

TEST(BoldFont, ArialAndTheDefaultResolveToABoldFace) {
  for (const char* face : {"Arial", "", "Liberation Sans"}) {
    SCOPED_TRACE(face);
    const FontFile file = FindBoldFont(face);
    ASSERT_FALSE(file.path.empty());
    // Held to the end of the iteration, so the font is opened, queried and closed under it.
    FontLock hold;
    ASSERT_TRUE(hold.ok());
    TTF_Font* font = OpenBoldFont(face, 30);
    ASSERT_NE(font, nullptr);
    const char* style = TTF_FontFaceStyleName(font);
    // A synthetic bold face may carry another style name, so the flag alone passes. The name
    // belongs to the font and must be read before TTF_CloseFont.
    EXPECT_TRUE(file.synthetic_bold || (style != nullptr && std::string(style) == "Bold"))
        << file.path << " " << (style ? style : "?");
    EXPECT_NEAR(TTF_FontHeight(font), 30, 1);  // the line height asked for
    TTF_CloseFont(font);
  }
}

// Overlays over a picture shown 1:1 (200 × 100 surface in a 200 × 100 target) or scaled.
class OverlayDrawing : public ::testing::Test {
 protected:
  // Xlib finds its server through DISPLAY; clearing it before the first renderer keeps the tests
  // off a desktop session.
  static void SetUpTestSuite() { unsetenv("DISPLAY"); }
  void SetUp() override { Start(200, 100, 200, 100, kBlack); }
  // Surface size is sw × sh, window size ww × wh. Tests call it again for another size or
  // background; the new renderer replaces the old one and its overlays. A failed ASSERT leaves
  // this helper only.
  void Start(int sw, int sh, int ww, int wh, Rgb background) {
    r = std::make_unique<SdlRenderer>();
    ASSERT_EQ(r->Initialize(0, true), RenderResult::kOk);
    ASSERT_EQ(r->CreateVideoSurfaces(sw, sh, FMT_A8R8G8B8), RenderResult::kOk);
    r->SetWindowSize(ww, wh);
    auto pic = test::UniformBgra(sw, sh, background);
    ASSERT_EQ(r->UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
  }
  // Presents, then captures. The member hides the free function, hence test::; after Redraw()
  // tests capture directly, without another present.
  Image Shown() {
    EXPECT_EQ(r->PresentNext(), RenderResult::kOk);
    return test::Shown(*r);
  }
  std::unique_ptr<SdlRenderer> r;
};

TEST_F(OverlayDrawing, EachKindDrawsWhereAndInTheColourAsked) {
  struct Case {
    const char* name;
    std::function<RenderResult(IOverlable&)> add;
    std::vector<std::pair<int, int>> inked;  // probes on the stroke
    Rgb colour;
    std::vector<std::pair<int, int>> clear;  // probes that stay the picture
  };
  std::vector<std::uint32_t> bitmap(20 * 10, 0xFF0000FFu);
  // Zero alpha covers pixels 0 to 9 of the 20-pixel top row. Placed at (50, 30), that is x 50 to
  // 59 on row 30, where the probe (55, 30) expects black.
  for (int x = 0; x < 10; ++x) bitmap[x] = 0x000000FFu;  // first row fully transparent
  const int tri[] = {20, 90, 100, 10, 180, 90};
  // Strokes are centred on their coordinates. The line at y = 50 with thickness 4 covers about 48
  // to 52, so 49 and 51 are inked while 46 and 54 are clear. The rectangle's stroke reaches 3
  // pixels to either side, and (19, 19) checks that its corner is filled.
  const Case cases[] = {
      {"line",
       [](IOverlable& o) { return o.AddLineOverlay(7, 10, 50, 190, 50, 4, 0xFF0000, 255); },
       {{12, 50}, {100, 49}, {188, 51}},
       kRed,
       {{100, 46}, {100, 54}, {5, 50}, {195, 50}}},
      {"rectangle",
       [](IOverlable& o) { return o.AddRectangleOverlay(7, 20, 20, 180, 80, 6, 0x00FF00, 255); },
       {{100, 20}, {20, 50}, {180, 50}, {100, 80}, {19, 19}, {181, 81}},
       kGreen,
       {{100, 50}, {100, 26}, {27, 50}, {10, 10}}},
      {"polygon",
       [&](IOverlable& o) { return o.AddPolygonOverlay(7, tri, 3, 4, 0x0000FF, 255); },
       {{100, 90}, {60, 50}, {140, 50}},
       kBlue,
       {{100, 60}, {10, 10}, {190, 10}}},
      {"bitmap",
       [&](IOverlable& o) { return o.AddBitmapOverlay(7, 50, 30, 20, 10, bitmap.data(), 255); },
       {{51, 32}, {68, 38}},
       kBlue,
       {{55, 30}, {49, 35}, {71, 35}, {60, 41}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reuses id 7, so a new renderer keeps the previous kind's ink out of the probes.
    SetUp();
    ASSERT_EQ(c.add(*r), RenderResult::kOk);
    const Image shown = Shown();
    for (auto [x, y] : c.inked) EXPECT_TRUE(shown.All(x, y, x + 1, y + 1, c.colour, 2));
    for (auto [x, y] : c.clear) EXPECT_TRUE(shown.All(x, y, x + 1, y + 1, kBlack, 2));
  }
}

TEST_F(OverlayDrawing, AlphaBlendsTheColourOverThePicture) {
  Start(200, 100, 200, 100, kBlue);
  // The argument 128 overrides the colour's 0xFF: red becomes 255 × 128 / 255 = 128 and blue keeps
  // 127. The 10-pixel stroke spans y 15 to 25, around the probed rows.
  ASSERT_EQ(r->AddRectangleOverlay(1, 20, 20, 180, 80, 10, 0xFFFF0000, 128), RenderResult::kOk);
  std::vector<std::uint32_t> half(10 * 10, 0xFF00FF00u);
  ASSERT_EQ(r->AddBitmapOverlay(2, 90, 45, 10, 10, half.data(), 64), RenderResult::kOk);
  const Image shown = Shown();
  EXPECT_TRUE(shown.All(60, 18, 140, 23, {128, 0, 127}, 3));  // red at 128 over blue
  EXPECT_TRUE(shown.All(92, 47, 98, 53, {0, 64, 191}, 3));    // green at 64 over blue
  EXPECT_TRUE(shown.All(60, 40, 80, 60, kBlue, 0));
}

TEST_F(OverlayDrawing, HigherIdentifiersAreDrawnOnTop) {
  std::vector<std::uint32_t> red(20 * 20, 0xFFFF0000u), green(20 * 20, 0xFF00FF00u);
  // Added in the opposite order to their identifiers.
  ASSERT_EQ(r->AddBitmapOverlay(2, 40, 40, 20, 20, green.data(), 255), RenderResult::kOk);
  // Green covers 40 to 59 and red 50 to 69 on both axes, so they overlap at 50 to 59.
  ASSERT_EQ(r->AddBitmapOverlay(1, 50, 50, 20, 20, red.data(), 255), RenderResult::kOk);
  Image shown = Shown();
  EXPECT_TRUE(shown.All(52, 52, 58, 58, kGreen, 1));  // overlap: 2 over 1
  EXPECT_TRUE(shown.All(62, 62, 68, 68, kRed, 1));

  ASSERT_EQ(r->RemoveOverlay(2), RenderResult::kOk);
  // Draws the same picture again with the current overlays, so red is uncovered without a new
  // upload.
  ASSERT_EQ(r->Redraw(), RenderResult::kOk);
  shown = test::Shown(*r);
  EXPECT_TRUE(shown.All(52, 52, 58, 58, kRed, 1));
  EXPECT_TRUE(shown.All(42, 42, 48, 48, kBlack, 0));

  ASSERT_EQ(r->ClearOverlays(), RenderResult::kOk);
  ASSERT_EQ(r->Redraw(), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(*r).All(kBlack, 0));
}

TEST_F(OverlayDrawing, CoordinatesAreSurfacePixelsStretchedLikeThePicture) {
  // The surface is shown at half size: the top edge moves from y = 50 to 25, the left edge from x
  // = 100 to 50, and the stroke shrinks from 6 to about 3 pixels.
  Start(400, 200, 200, 100, kBlack);
  ASSERT_EQ(r->AddRectangleOverlay(1, 100, 50, 300, 150, 6, 0xFFFFFF, 255), RenderResult::kOk);
  const Image shown = Shown();
  EXPECT_TRUE(shown.All(60, 24, 140, 26, {255, 255, 255}, 2));  // top edge at y = 25
  EXPECT_TRUE(shown.All(49, 35, 51, 65, {255, 255, 255}, 2));   // left edge at x = 50
  EXPECT_TRUE(shown.All(60, 30, 140, 70, kBlack, 0));
}

TEST_F(OverlayDrawing, TextIsDrawnBoldInItsColourAndClippedToItsRectangle) {
  // The rectangle ends before x = 60 and y = 40. At a line height of 24 the second line starts
  // near y = 34, so most of it must be cut off.
  ASSERT_EQ(r->AddTextOverlay(3, "HH\nHH", 10, 10, 60, 40, 24, 0xFF0000, "Arial", 255),
            RenderResult::kOk);
  const Image shown = Shown();
  int inked = 0, brightest = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Rgb p = shown.At(x, y);
      const bool inside = x >= 10 && x < 60 && y >= 10 && y < 40;
      if (!inside) {
        ASSERT_EQ(p, kBlack) << x << "," << y;  // clipped, second line included
        continue;
      }
      EXPECT_LE(std::max(p.g, p.b), 2) << x << "," << y;
      if (p.r > 128) ++inked;
      brightest = std::max(brightest, p.r);
    }
  }
  EXPECT_GT(inked, 80);  // bold strokes of two 17-pixel-high capitals
  EXPECT_GE(brightest, 250);
}

// A fully covered pixel gives 255 × 128 / 255 = 128. Alpha ignored would give 255, and alpha
// applied twice about 64, so the narrow tolerance tells them apart.
TEST_F(OverlayDrawing, TranslucentTextKeepsItsAlpha) {
  ASSERT_EQ(r->AddTextOverlay(3, "H", 10, 10, 190, 90, 40, 0x00FF00, "", 128), RenderResult::kOk);
  const Image shown = Shown();
  int brightest = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) brightest = std::max(brightest, shown.At(x, y).g);
  EXPECT_NEAR(brightest, 128, 3);
}

TEST_F(OverlayDrawing, OverlaysChangedFromAnotherThreadShowAtTheNextPresent) {
  std::vector<std::uint32_t> red(10 * 10, 0xFFFF0000u);
  ASSERT_EQ(r->AddBitmapOverlay(1, 10, 10, 10, 10, red.data(), 255), RenderResult::kOk);
  ASSERT_TRUE(Shown().All(12, 12, 18, 18, kRed, 1));  // its texture now exists
  std::thread ui([&] {
    r->RemoveOverlay(1);  // the texture is freed on the owner thread, later
    r->AddRectangleOverlay(2, 100, 20, 150, 80, 4, 0x00FF00, 255);
  });
  ui.join();
  const Image shown = Shown();
  EXPECT_TRUE(shown.All(12, 12, 18, 18, kBlack, 0));
  EXPECT_TRUE(shown.All(100, 50, 101, 51, kGreen, 2));
}

TEST_F(OverlayDrawing, BadOverlayArgumentsAreRefused) {
  std::uint32_t px = 0;
  EXPECT_EQ(r->AddPolygonOverlay(1, nullptr, 3, 1, 0, 255), RenderResult::kNullPointer);
  const int pts[] = {1, 2};
  EXPECT_EQ(r->AddPolygonOverlay(1, pts, 0, 1, 0, 255), RenderResult::kInvalidCall);
  EXPECT_EQ(r->AddBitmapOverlay(1, 0, 0, 1, 1, nullptr, 255), RenderResult::kNullPointer);
  EXPECT_EQ(r->AddBitmapOverlay(1, 0, 0, 0, 1, &px, 255), RenderResult::kInvalidCall);
  // px holds a single pixel, so this width must be refused before the pixels are read.
  EXPECT_EQ(r->AddBitmapOverlay(1, 0, 0, kMaxSurfaceSide + 1, 1, &px, 255),
            RenderResult::kInvalidCall);
  EXPECT_EQ(r->AddLineOverlay(1, 0, 0, 5, 5, 0.0f, 0, 255), RenderResult::kInvalidCall);
  EXPECT_EQ(r->AddRectangleOverlay(1, 0, 0, 5, 5, -1.0f, 0, 255), RenderResult::kInvalidCall);
  EXPECT_EQ(r->AddTextOverlay(1, "x", 0, 0, 5, 5, 0, 0, "", 255), RenderResult::kInvalidCall);
  // A refused call must leave nothing behind in the store.
  EXPECT_EQ(r->Overlays().size(), 0u);
}

}  // namespace
}  // namespace kavrin
