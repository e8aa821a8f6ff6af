// The composed skin windows: transparency works everywhere and the docked row lands below.
#include <gtest/gtest.h>

#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_components.h"
#include "skin/skin_preview.h"
#include "wx_test_util.h"

using namespace kavrin;
using namespace kavrin::test;

namespace {

// Opens the library produced by the build. A failure is recorded here and null is returned, so
// each caller must assert on the result before using it.
std::unique_ptr<ResourceLibrary> Library() {
  std::string error;
  auto lib = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error);
  EXPECT_TRUE(lib) << error;
  return lib;
}

int MagentaPixels(const wxImage& img) {
  int n = 0;
  const unsigned char* p = img.GetData();
  // wxImage keeps packed RGB triples, with any alpha in a separate block, so three bytes make one
  // pixel.
  for (int i = 0; i < img.GetWidth() * img.GetHeight(); ++i, p += 3)
    n += p[0] == 255 && p[1] == 0 && p[2] == 255;
  return n;
}

}  // namespace

TEST(SkinPreview, EveryWindowInEveryLanguageComposesWithoutVisibleMagenta) {
  auto lib = Library();
  ASSERT_TRUE(lib);
  for (int lang : {1033, 1041, 1042, 1049}) {
    // The storage keeps the raw library pointer and reads from it in LoadSkin, so the library has
    // to outlive it.
    ResStorage skin(lib.get(), lang);
    skin.LoadSkin();
    ASSERT_TRUE(skin.loaded()) << lang;
    for (const SkinWindow& w : SkinWindows()) {
      const wxImage img = ComposeSkinWindow(skin, w, lib.get(), lang);
      ASSERT_TRUE(img.IsOk()) << w.name;
      EXPECT_EQ(img.GetSize(), skin.GetComponentWxRect(w.window).GetSize()) << w.name;
      // A remaining magenta pixel would mean that a transparent area was copied as it is.
      EXPECT_EQ(MagentaPixels(img), 0) << lang << " " << w.name;
    }
  }
}

TEST(SkinPreview, ButtonsShowTheirPanelThroughTheirCornersAndDockedWindowsSitBelow) {
  auto lib = Library();
  ASSERT_TRUE(lib);
  // The base colour is set through a free function, not on the skin, so it is cleared before
  // loading; otherwise the expected colours could depend on an earlier test.
  SetBaseColour(std::nullopt);
  ResStorage skin(lib.get(), 1033);
  skin.LoadSkin();
  const wxImage main = ComposeSkinWindow(skin, SkinWindows().front(), lib.get(), 1033);
  const wxRect play = skin.GetComponentWxRect(skin_id::kPlay);
  const COLORREF centre = PixelAt(main, play.x + play.width / 2 - 6, play.y + play.height / 2);
  EXPECT_EQ(centre, RGB(141, 236, 255));  // the round play button in the accent colour
  // Its corner is transparent: the bottom panel shows, as just outside the button.
  EXPECT_EQ(PixelAt(main, play.x, play.y), PixelAt(main, play.x - 2, play.y));
  const wxRect panel = skin.GetComponentWxRect(skin_id::kBottomPanel);
  // The same colour must also appear at a distant spot of the panel.
  EXPECT_EQ(PixelAt(main, play.x, play.y), PixelAt(main, panel.x + 300, panel.y + 90));

  const wxImage docked = ComposeDocked(skin, lib.get(), 1033);
  const wxRect m = skin.GetComponentWxRect(skin_id::kMainWindow);
  const wxRect sensor = skin.GetComponentWxRect(skin_id::kSensorWindow);
  const wxRect playlist = skin.GetComponentWxRect(skin_id::kPlaylistWindow);
  // The samples below lie 20 px under the main window and would fall outside a shorter image.
  ASSERT_GT(docked.GetHeight(), m.height);
  const COLORREF desktop = RGB(58, 64, 74);
  // Between the sensor window and the centred playlist the desktop shows through.
  const int gap_x = (sensor.width + (m.width - playlist.width) / 2) / 2;
  // This x is halfway between the sensor window's right edge and the playlist's left edge.
  EXPECT_EQ(PixelAt(docked, gap_x, m.height + 20), desktop);
  // The next three samples hit the left, centred and right docked windows in turn.
  EXPECT_NE(PixelAt(docked, sensor.width / 2, m.height + 20), desktop);
  EXPECT_NE(PixelAt(docked, m.width / 2, m.height + 20), desktop);
  EXPECT_NE(PixelAt(docked, m.width - 20, m.height + 20), desktop);
}
