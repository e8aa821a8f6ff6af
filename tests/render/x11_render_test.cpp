// The renderer on a real X11 child window (run under Xvfb): what reaches the screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "render_test_util.h"
#include "x11_test_window.h"

namespace kavrin {
namespace {

using test::kGreen;
using test::kRed;
using test::Rgb;

// Pixels lie row by row from the top left, w to a row, each 0xRRGGBB. A failed grab leaves px
// empty although w and h are already filled in, so a correct size alone does not prove that there
// is a picture.
struct Shot {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  Rgb At(int x, int y) const {
    // No bounds check: with w = 320, (10, 2) reads index 650. The cast comes before the
    // multiplication so that the product is formed as size_t.
    const std::uint32_t v = px[std::size_t(y) * w + x];
    return Rgb{int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
  }
  ::testing::AssertionResult All(int x0, int y0, int x1, int y1, Rgb c, int tol = 8) const {
    // The rectangle is half open, x1 and y1 excluded, and has to lie inside the shot, since only a
    // missing picture is caught here.
    if (px.empty()) return ::testing::AssertionFailure() << "no screenshot";
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!test::Near(At(x, y), c, tol))
          return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << At(x, y);
    return ::testing::AssertionSuccess();
  }
};

Shot Screenshot(test::X11TestWindow& win) {
  Shot s;
  s.px = win.Screenshot(&s.w, &s.h);
  return s;
}

class OnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    // A driver name inherited from the caller's environment would otherwise decide which driver
    // the tests get, and several expect "software".
    unsetenv("KAVRIN_RENDER_DRIVER");
    // The child is 320 × 180 at (20, 30), which makes the top-level window 360 × 240.
    win = std::make_unique<test::X11TestWindow>(20, 30, 320, 180);
    ASSERT_TRUE(win->ok()) << "DISPLAY is set but cannot be opened";
  }
  // A 640 × 360 YUY2 picture: red left half, green right half.
  static std::vector<std::uint8_t> Halves() {
    return test::Yuy2(640, 360,
                      [](int x, int) { return x < 320 ? test::kRedYuv : test::kGreenYuv; });
  }
  std::unique_ptr<test::X11TestWindow> win;
};

TEST_F(OnX11, APresentedPictureIsOnTheScreen) {
  // The renderer is a local of the test body, so it is destroyed before the fixture closes the
  // window it draws into.
  SdlRenderer r;
  ASSERT_EQ(r.Initialize(win->child(), true), RenderResult::kOk);
  EXPECT_EQ(r.DriverName(), "software");
  ASSERT_EQ(r.CreateVideoSurfaces(640, 360, FMT_YUY2), RenderResult::kOk);
  r.SetFillWindow(1);
  const auto pic = Halves();
  ASSERT_EQ(r.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
  // The selection rectangle as the engine draws it: white, 6 surface pixels wide.
  ASSERT_EQ(r.AddRectangleOverlay(1, 200, 100, 440, 260, 6.0f, 0xFFFFFFFF, 255), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);

  const Shot s = Screenshot(*win);
  ASSERT_EQ(s.w, 320);
  ASSERT_EQ(s.h, 180);
  // The surface is shown at half size: the colours meet at x = 160 and the rectangle runs from
  // (100, 50) to (220, 130) with lines about 3 pixels wide. The sampled areas keep clear of both.
  EXPECT_TRUE(s.All(0, 0, 90, 40, kRed));
  EXPECT_TRUE(s.All(0, 140, 150, 180, kRed));
  EXPECT_TRUE(s.All(170, 0, 320, 40, kGreen));
  EXPECT_TRUE(s.All(230, 60, 320, 180, kGreen));
  EXPECT_TRUE(s.All(110, 49, 210, 51, {255, 255, 255}));  // top edge at y = 100 / 2
}

TEST_F(OnX11, AResizedPaneIsFilledEvenWhenWindowEventsAreIgnored) {
  SdlRenderer r;
  ASSERT_EQ(r.Initialize(win->child(), true), RenderResult::kOk);
  ASSERT_EQ(r.CreateVideoSurfaces(640, 360, FMT_YUY2), RenderResult::kOk);
  const auto pic = Halves();
  ASSERT_EQ(r.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  const int created = r.WindowTextureCreations();

  // The engine thread may switch SDL's window events off; a resize must still reach the
  // renderer's window surface.
  SDL_EventState(SDL_WINDOWEVENT, SDL_IGNORE);
  win->ResizeChild(480, 270);
  // The window was resized over the test's own X connection, so the renderer is told the new size
  // separately.
  r.SetWindowSize(480, 270);
  ASSERT_EQ(r.Redraw(), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  // The renderer must leave the caller's event setting as it found it. The setting belongs to the
  // whole process, so the next line switches it back on for later tests.
  EXPECT_EQ(SDL_EventState(SDL_WINDOWEVENT, SDL_QUERY), SDL_IGNORE);
  SDL_EventState(SDL_WINDOWEVENT, SDL_ENABLE);
  // Exactly one new window texture: the resize needs one, and the redraw and the present after it
  // must share it.
  EXPECT_EQ(r.WindowTextureCreations(), created + 1);

  const Shot s = Screenshot(*win);
  ASSERT_EQ(s.w, 480);
  ASSERT_EQ(s.h, 270);
  EXPECT_TRUE(s.All(0, 0, 230, 270, kRed));
  EXPECT_TRUE(s.All(250, 0, 480, 270, kGreen));

  // And back to a smaller size.
  win->ResizeChild(160, 90);
  r.SetWindowSize(160, 90);
  ASSERT_EQ(r.Redraw(), RenderResult::kOk);
  // No PresentNext this time, so Redraw alone has to bring the picture to the smaller window. The
  // colours now meet at x = 80, with 5 pixels left out on either side.
  const Shot t = Screenshot(*win);
  ASSERT_EQ(t.w, 160);
  EXPECT_TRUE(t.All(0, 0, 75, 90, kRed));
  EXPECT_TRUE(t.All(85, 0, 160, 90, kGreen));
}

TEST_F(OnX11, AnUnknownDriverFallsBackToSoftware) {
  setenv("KAVRIN_RENDER_DRIVER", "no-such-driver", 1);
  SdlRenderer r;
  ASSERT_EQ(r.Initialize(win->child(), true), RenderResult::kOk);
  // SetUp clears the variable as well, which covers the case where the assertion above ends the
  // test early.
  unsetenv("KAVRIN_RENDER_DRIVER");
  EXPECT_EQ(r.DriverName(), "software");
}

TEST_F(OnX11, TheOpenGlDriverPresentsTooWhereItExists) {
#if defined(__SANITIZE_ADDRESS__)
  // Mesa's driver leaks and is unloaded before the leak check, so it cannot be suppressed.
  GTEST_SKIP() << "not under the address sanitizer";
#endif
  SdlRenderer r("opengl");
  ASSERT_EQ(r.Initialize(win->child(), true), RenderResult::kOk);
  // Initialize also succeeds when it ends up with another driver, so only the name tells whether
  // OpenGL is really in use.
  if (r.DriverName() != "opengl") GTEST_SKIP() << "no OpenGL here, got " << r.DriverName();
  ASSERT_EQ(r.CreateVideoSurfaces(640, 360, FMT_YUY2), RenderResult::kOk);
  const auto pic = Halves();
  ASSERT_EQ(r.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  const Shot s = Screenshot(*win);
  EXPECT_TRUE(s.All(0, 0, 150, 180, kRed, 10));
  EXPECT_TRUE(s.All(170, 0, 320, 180, kGreen, 10));
}

}  // namespace
}  // namespace kavrin
