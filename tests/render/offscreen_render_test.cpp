// The renderer without a window: pictures in, presents, captures, resizes, device loss and
// the threading rule. No display is needed (the suite removes DISPLAY to make sure).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "render_test_util.h"

namespace kavrin {
namespace {

using test::Image;
using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::Rgb;

class Offscreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  // A surface of w × h shown 1:1 unless a window size is given.
  void Start(int w, int h, std::uint32_t format, int win_w = 0, int win_h = 0) {
    ASSERT_EQ(r.Initialize(0, true), RenderResult::kOk);
    ASSERT_EQ(r.CreateVideoSurfaces(w, h, format), RenderResult::kOk);
    r.SetFillWindow(1);
    r.SetWindowSize(win_w > 0 ? win_w : w, win_h > 0 ? win_h : h);
  }
  RenderResult UploadBgra(Rgb c) {
    auto pic = test::UniformBgra(r.SurfaceWidth(), r.SurfaceHeight(), c);
    return r.UploadPicture(pic.data(), nullptr, nullptr, 0);
  }

  SdlRenderer r;
};

// One row of the format table. A plane that make leaves empty is passed to UploadPicture as null,
// which is how packed formats and NV12 say they don't use it.
struct FormatCase {
  const char* name;
  std::uint32_t format;
  Rgb expected;
  // Builds one uniform picture of 64 × 36 and returns its planes.
  std::function<void(std::vector<std::uint8_t>* p0, std::vector<std::uint8_t>* p1,
                     std::vector<std::uint8_t>* p2)>
      make;
};

// Writes n 16-bit pixels low byte first, as the RGB formats store them in memory: 0xF800 becomes
// the bytes 00 F8.
std::vector<std::uint8_t> Repeat16(std::uint16_t v, std::size_t n) {
  std::vector<std::uint8_t> out(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = std::uint8_t(v);
    out[2 * i + 1] = std::uint8_t(v >> 8);
  }
  return out;
}

TEST_F(Offscreen, EachSurfaceFormatShowsAndCapturesItsColour) {
  constexpr int W = 64, H = 36;
  const FormatCase cases[] = {
      {"A8R8G8B8",
       FMT_A8R8G8B8,
       {32, 64, 192},
       [](auto* p0, auto*, auto*) {
         *p0 = test::UniformBgra(W, H, {32, 64, 192});
       }},
      {"X8R8G8B8",
       FMT_X8R8G8B8,
       {200, 100, 50},
       [](auto* p0, auto*, auto*) {
         *p0 = test::UniformBgra(W, H, {200, 100, 50});
       }},
      {"R5G6B5", FMT_R5G6B5, kRed, [](auto* p0, auto*, auto*) { *p0 = Repeat16(0xF800, W * H); }},
      {"X1R5G5B5", FMT_X1R5G5B5, kGreen,
       [](auto* p0, auto*, auto*) { *p0 = Repeat16(0x03E0, W * H); }},
      {"YUY2", FMT_YUY2, kRed,
       [](auto* p0, auto*, auto*) { *p0 = test::UniformYuy2(W, H, test::kRedYuv); }},
      {"UYVY", FMT_UYVY, kGreen,
       [](auto* p0, auto*, auto*) {
         const test::Yuv c = test::kGreenYuv;
         p0->clear();
         for (int i = 0; i < W * H / 2; ++i) p0->insert(p0->end(), {c.u, c.y, c.v, c.y});
       }},
      {"NV12", FMT_NV12, kBlue,
       [](auto* p0, auto*, auto* p2) {
         const test::Yuv c = test::kBlueYuv;
         p0->assign(W * H, c.y);
         p2->clear();
         for (int i = 0; i < W * H / 4; ++i) p2->insert(p2->end(), {c.u, c.v});
       }},
      {"YV12", FMT_YV12, kRed,
       [](auto* p0, auto* p1, auto* p2) {
         const test::Yuv c = test::kRedYuv;
         p0->assign(W * H, c.y);
         p1->assign(W * H / 4, c.u);
         p2->assign(W * H / 4, c.v);
       }},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    SdlRenderer renderer;
    ASSERT_EQ(renderer.Initialize(0, true), RenderResult::kOk);
    ASSERT_EQ(renderer.CheckSurfaceFormat(c.format), RenderResult::kOk);
    ASSERT_EQ(renderer.CreateVideoSurfaces(W, H, c.format), RenderResult::kOk);
    renderer.SetWindowSize(2 * W, 2 * H);
    std::vector<std::uint8_t> p0, p1, p2;
    c.make(&p0, &p1, &p2);
    ASSERT_EQ(renderer.UploadPicture(p0.data(), p1.empty() ? nullptr : p1.data(),
                                     p2.empty() ? nullptr : p2.data(), 0),
              RenderResult::kOk);
    ASSERT_EQ(renderer.PresentNext(), RenderResult::kOk);

    const Image picture = test::Picture(renderer);
    EXPECT_EQ(picture.width, W);
    EXPECT_EQ(picture.height, H);
    EXPECT_EQ(picture.stride, W * 4);
    EXPECT_TRUE(picture.All(c.expected));
    EXPECT_EQ(picture.bytes[3], 0xFF);  // opaque 32-bit pixels

    const Image shown = test::Shown(renderer);
    EXPECT_EQ(shown.width, 2 * W);
    EXPECT_EQ(shown.height, 2 * H);
    EXPECT_TRUE(shown.All(c.expected));
  }
}

TEST_F(Offscreen, PictureIsStretchedOverTheWindow) {
  Start(64, 36, FMT_A8R8G8B8, 160, 90);
  auto pic = test::Bgra(64, 36, [](int x, int y) {
    return x < 32 ? (y < 18 ? kRed : kGreen) : (y < 18 ? kBlue : Rgb{255, 255, 255});
  });
  ASSERT_EQ(r.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  const Image shown = test::Shown(r);
  // Away from the seams, where linear filtering mixes neighbours.
  EXPECT_TRUE(shown.All(0, 0, 76, 41, kRed));
  EXPECT_TRUE(shown.All(0, 49, 76, 90, kGreen));
  EXPECT_TRUE(shown.All(84, 0, 160, 41, kBlue));
  EXPECT_TRUE(shown.All(84, 49, 160, 90, {255, 255, 255}));
}

// A present shows the picture it was asked for, in the same present.
TEST_F(Offscreen, EachPresentShowsItsOwnPictureAtOnce) {
  Start(32, 18, FMT_A8R8G8B8);
  for (Rgb c : {kRed, kGreen, kBlue, kRed}) {
    SCOPED_TRACE(testing::Message() << c);
    ASSERT_EQ(UploadBgra(c), RenderResult::kOk);
    ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
    EXPECT_TRUE(test::Shown(r).All(c));
    EXPECT_TRUE(test::Picture(r).All(c));  // the screen and a snapshot agree
  }
  // A redraw (a pause, a single step) repeats the same picture.
  ASSERT_EQ(r.Redraw(), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(r).All(kRed));
}

TEST_F(Offscreen, AfterADroppedPictureThePresentShowsTheNewestUpload) {
  Start(32, 18, FMT_A8R8G8B8);
  ASSERT_EQ(UploadBgra(kRed), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  ASSERT_EQ(UploadBgra(kGreen), RenderResult::kOk);  // late: never presented
  ASSERT_EQ(UploadBgra(kBlue), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(r).All(kBlue));
  EXPECT_TRUE(test::Picture(r).All(kBlue));
  ASSERT_EQ(UploadBgra(kGreen), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(r).All(kGreen));
}

TEST_F(Offscreen, MirrorAppliesToYuy2Only) {
  // Left half red, right half blue, 8 pixels wide. Mirrored units: 0 takes 6, i takes 8 - i,
  // so pixels 0..4 come from the blue half and 5..7 from the red half.
  {
    SCOPED_TRACE("YUY2");
    Start(8, 2, FMT_YUY2);
    auto pic = test::Yuy2(8, 2, [](int x, int) { return x < 4 ? test::kRedYuv : test::kBlueYuv; });
    ASSERT_EQ(r.UploadPicture(pic.data(), nullptr, nullptr, 1), RenderResult::kOk);
    ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
    const Image p = test::Picture(r);
    // Chroma comes in pairs, so only whole pairs are checked for colour.
    EXPECT_TRUE(p.All(0, 0, 4, 2, kBlue, 10));
    EXPECT_TRUE(p.All(6, 0, 8, 2, kRed, 10));
  }
  {
    SCOPED_TRACE("A8R8G8B8");
    SdlRenderer rgb;
    ASSERT_EQ(rgb.Initialize(0, true), RenderResult::kOk);
    ASSERT_EQ(rgb.CreateVideoSurfaces(8, 2, FMT_A8R8G8B8), RenderResult::kOk);
    auto pic = test::Bgra(8, 2, [](int x, int) { return x < 4 ? kRed : kBlue; });
    ASSERT_EQ(rgb.UploadPicture(pic.data(), nullptr, nullptr, 1), RenderResult::kOk);
    ASSERT_EQ(rgb.PresentNext(), RenderResult::kOk);
    const Image p = test::Picture(rgb);
    EXPECT_TRUE(p.All(0, 0, 4, 2, kRed));
    EXPECT_TRUE(p.All(4, 0, 8, 2, kBlue));
  }
}

// A 4:2:0 picture of three planes, colour per pixel (chroma taken at even rows and columns),
// with rows longer than the picture as decoders leave them.
struct Planes {
  int w = 0, h = 0;
  std::vector<std::uint8_t> y, u, v;
  PlanarPicture View() const {
    PlanarPicture p;
    p.plane[0] = y.data();
    p.plane[1] = u.data();
    p.plane[2] = v.data();
    p.stride[0] = w + 16;
    p.stride[1] = p.stride[2] = w / 2 + 8;
    p.width = w;
    p.height = h;
    return p;
  }
};

Planes MakePlanes(int w, int h, const std::function<test::Yuv(int, int)>& at) {
  Planes p;
  p.w = w;
  p.h = h;
  const int ys = w + 16, cs = w / 2 + 8;
  p.y.assign(std::size_t(ys) * h, 0);
  p.u.assign(std::size_t(cs) * (h / 2), 0);
  p.v.assign(std::size_t(cs) * (h / 2), 0);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const test::Yuv c = at(x, row);
      p.y[std::size_t(row) * ys + x] = c.y;
      if (row % 2 == 0 && x % 2 == 0) {
        p.u[std::size_t(row / 2) * cs + x / 2] = c.u;
        p.v[std::size_t(row / 2) * cs + x / 2] = c.v;
      }
    }
  return p;
}

// Pictures handed over as the decoder's planes look, on screen and in a snapshot, as the
// same picture packed into the surface: mirrored or not, magnified or not, and when the
// picture is smaller than the surface (it is then scaled to the surface's size).
TEST_F(Offscreen, PlanarPicturesShowAndCaptureAsTheirPackedForm) {
  const test::Yuv blue = test::kBlueYuv, red = test::kRedYuv, green = test::kGreenYuv;
  auto quadrants = [&](int w, int h) {
    return [=](int x, int y) { return x < w / 2 ? (y < h / 2 ? blue : green) : red; };
  };
  struct Case {
    const char* name;
    int pic_w, pic_h;
    int mirror;
    SourceRect source;  // surface pixels; empty: the whole surface
    int win_w = 128, win_h = 72;
  };
  const Case cases[] = {
      {"same size", 64, 36, 0, {}},
      {"same size, mirrored", 64, 36, 1, {}},
      {"same size, magnified", 64, 36, 0, {0, 0, 30, 16}},
      {"same size, mirrored and magnified", 64, 36, 1, {0, 0, 30, 16}},
      {"smaller picture", 16, 12, 0, {}},
      {"smaller picture, mirrored and magnified", 16, 12, 1, {34, 20, 64, 36}},
      // At most half the picture's height in the window: only every k-th row is read.
      {"window a third of the picture", 192, 108, 0, {}, 64, 36},
      {"window a fifth of the picture, mirrored", 320, 180, 1, {}, 64, 36},
      {"window a third of the picture, magnified", 192, 108, 0, {0, 0, 30, 16}, 64, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SdlRenderer planar, packed;
    for (SdlRenderer* x : {&planar, &packed}) {
      ASSERT_EQ(x->Initialize(0, true), RenderResult::kOk);
      ASSERT_EQ(x->CreateVideoSurfaces(64, 36, FMT_YUY2), RenderResult::kOk);
      x->SetWindowSize(c.win_w, c.win_h);
      if (c.source.right > 0) x->SetSourceRect(c.source);
    }
    ASSERT_TRUE(planar.AcceptsPlanar());
    const Planes pic = MakePlanes(c.pic_w, c.pic_h, quadrants(c.pic_w, c.pic_h));
    ASSERT_EQ(planar.UploadPlanar(pic.View(), c.mirror), RenderResult::kOk);
    ASSERT_EQ(planar.PresentNext(), RenderResult::kOk);
    // The packed form of the same picture, made at the surface's size.
    auto same = test::Yuy2(64, 36, quadrants(64, 36));
    ASSERT_EQ(packed.UploadPicture(same.data(), nullptr, nullptr, c.mirror), RenderResult::kOk);
    ASSERT_EQ(packed.PresentNext(), RenderResult::kOk);

    const Image want = test::Shown(packed), got = test::Shown(planar);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // Away from the seams, where filtering mixes neighbours (over more window pixels the
    // more a small picture is enlarged).
    const int seam_x = c.source.right > 0 ? -1 : c.win_w / 2;
    const int seam_y = c.source.right > 0 ? -1 : c.win_h / 2;
    const int margin = std::max(3, (6 + 6 * 64 / c.pic_w) * c.win_w / 128);
    int checked = 0;
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x) {
        if (std::abs(x - seam_x) < margin || std::abs(y - seam_y) < margin) continue;
        ++checked;
        ASSERT_TRUE(test::Near(got.At(x, y), want.At(x, y), 8))
            << "at " << x << "," << y << ": " << got.At(x, y) << " for " << want.At(x, y);
      }
    EXPECT_GT(checked, c.win_w * c.win_h / 12);

    const Image snap = test::Picture(planar), snap_packed = test::Picture(packed);
    ASSERT_EQ(snap.width, 64);
    ASSERT_EQ(snap.height, 36);
    if (c.pic_w == 64) {
      EXPECT_EQ(snap.bytes, snap_packed.bytes);  // exactly the packed picture
    } else {
      // The scaler places a seam up to two pixels off when it shrinks a lot, and the
      // mirror's pairing of chroma can make that one pair more.
      const int snap_margin = c.pic_w > 64 ? 5 : 4 * 64 / c.pic_w;
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) {
          if (std::abs(x - 32) < snap_margin || std::abs(y - 18) < snap_margin) continue;
          ASSERT_TRUE(test::Near(snap.At(x, y), snap_packed.At(x, y), 10))
              << x << "," << y << ": " << snap.At(x, y) << " for " << snap_packed.At(x, y);
        }
    }
    // After the snapshot the screen still shows the same picture.
    ASSERT_EQ(planar.Redraw(), RenderResult::kOk);
    const Image again = test::Shown(planar);
    EXPECT_TRUE(
        test::Near(again.At(c.win_w - 4, c.win_h - 4), got.At(c.win_w - 4, c.win_h - 4), 8));
  }
  // A packed upload after a planar one replaces it.
  Start(64, 36, FMT_YUY2);
  ASSERT_EQ(r.UploadPlanar(MakePlanes(64, 36, [&](int, int) { return blue; }).View(), 0),
            RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(r).All(kBlue));
  auto uniform = test::UniformYuy2(64, 36, red);
  ASSERT_EQ(r.UploadPicture(uniform.data(), nullptr, nullptr, 0), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(r).All(kRed));
  EXPECT_TRUE(test::Picture(r).All(kRed));
}

// Planes are refused where the renderer does not scale on the processor itself (RGB
// surfaces); the engine then packs the picture as before.
TEST_F(Offscreen, PlanarPicturesOnlyForPackedYuvSurfaces) {
  Start(64, 36, FMT_A8R8G8B8);
  EXPECT_FALSE(r.AcceptsPlanar());
  const Planes pic = MakePlanes(64, 36, [](int, int) { return test::kRedYuv; });
  EXPECT_EQ(r.UploadPlanar(pic.View(), 0), RenderResult::kNotAvailable);
  SdlRenderer none;
  EXPECT_FALSE(none.AcceptsPlanar());
  PlanarPicture empty;
  SdlRenderer yuv;
  ASSERT_EQ(yuv.Initialize(0, true), RenderResult::kOk);
  ASSERT_EQ(yuv.CreateVideoSurfaces(64, 36, FMT_YUY2), RenderResult::kOk);
  EXPECT_EQ(yuv.UploadPlanar(empty, 0), RenderResult::kNullPointer);
}

// The mirror turned while a picture is on screen: the redraw shows that picture turned, and
// turned back. A second call with the same flag leaves it alone; the next upload is as asked.
TEST_F(Offscreen, MirrorTurnsThePictureAlreadyShown) {
  Start(8, 2, FMT_YUY2);
  auto pic = test::Yuy2(8, 2, [](int x, int) { return x < 4 ? test::kRedYuv : test::kBlueYuv; });
  ASSERT_EQ(r.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  auto straight = [](const Image& p) {
    return p.All(0, 0, 4, 2, kRed, 10) && p.All(4, 0, 8, 2, kBlue, 10);
  };
  auto turned = [](const Image& p) {
    return p.All(0, 0, 4, 2, kBlue, 10) && p.All(6, 0, 8, 2, kRed, 10);
  };
  ASSERT_TRUE(straight(test::Shown(r)));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(r.SetMirror(1), RenderResult::kOk);
    ASSERT_EQ(r.SetMirror(1), RenderResult::kOk);
    ASSERT_EQ(r.Redraw(), RenderResult::kOk);
    EXPECT_TRUE(turned(test::Shown(r)));
    EXPECT_TRUE(turned(test::Picture(r)));  // a snapshot takes what is shown
    ASSERT_EQ(r.SetMirror(0), RenderResult::kOk);
    ASSERT_EQ(r.Redraw(), RenderResult::kOk);
    EXPECT_TRUE(straight(test::Shown(r)));
  }
  ASSERT_EQ(r.SetMirror(1), RenderResult::kOk);
  ASSERT_EQ(r.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  EXPECT_TRUE(straight(test::Shown(r)));
  SdlRenderer fresh;  // nothing uploaded yet: nothing to turn
  ASSERT_EQ(fresh.Initialize(0, true), RenderResult::kOk);
  EXPECT_EQ(fresh.SetMirror(1), RenderResult::kInvalidCall);
}

TEST_F(Offscreen, RedrawBeforeAnyPresentDoesNothing) {
  Start(32, 18, FMT_A8R8G8B8);
  ASSERT_EQ(UploadBgra(kRed), RenderResult::kOk);
  EXPECT_EQ(r.Redraw(), RenderResult::kOk);
  EXPECT_EQ(r.PresentCount(), 0u);
  EXPECT_TRUE(test::Shown(r).All(kBlack));
  // The same after the frames were forgotten for a new clip.
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  r.ResetFrames();
  EXPECT_EQ(r.Redraw(), RenderResult::kOk);
  EXPECT_EQ(r.PresentCount(), 1u);
}

TEST_F(Offscreen, CaptureWithNothingShownReturnsOneAndLeavesTheOutputsAlone) {
  Start(32, 18, FMT_A8R8G8B8);
  auto check = [&] {
    std::unique_ptr<std::uint8_t[]> pixels;
    int w = -7, h = -8, stride = -9;
    EXPECT_EQ(r.CapturePicture(&pixels, &w, &h, &stride), RenderResult::kNoPicture);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -8);
    EXPECT_EQ(stride, -9);
  };
  check();
  ASSERT_EQ(UploadBgra(kRed), RenderResult::kOk);
  check();  // uploaded is not shown
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  r.ResetFrames();
  check();
}

TEST_F(Offscreen, PresentWithNothingUploadedShowsBlackAndRemembersNothing) {
  Start(32, 18, FMT_A8R8G8B8);
  ASSERT_EQ(UploadBgra(kRed), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  r.ResetFrames();
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(r).All(kBlack));
  std::unique_ptr<std::uint8_t[]> pixels;
  int w, h, s;
  EXPECT_EQ(r.CapturePicture(&pixels, &w, &h, &s), RenderResult::kNoPicture);
}

TEST_F(Offscreen, AResizeRecreatesTheWindowTextureOnce) {
  Start(64, 36, FMT_A8R8G8B8, 64, 36);
  ASSERT_EQ(UploadBgra(kGreen), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  const int before = r.WindowTextureCreations();

  r.SetWindowSize(200, 120);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  ASSERT_EQ(r.Redraw(), RenderResult::kOk);
  EXPECT_EQ(r.WindowTextureCreations(), before + 1);
  const Image shown = test::Shown(r);
  EXPECT_EQ(shown.width, 200);
  EXPECT_EQ(shown.height, 120);
  EXPECT_TRUE(shown.All(kGreen));

  r.SetWindowSize(200, 120);  // same size: nothing to remake
  ASSERT_EQ(r.Redraw(), RenderResult::kOk);
  EXPECT_EQ(r.WindowTextureCreations(), before + 1);

  // A stale buffer size is refused instead of overrun.
  std::vector<std::uint8_t> small(64 * 36 * 4);
  int w = 64, h = 36, stride = 0;
  EXPECT_EQ(r.CaptureDisplay(small.data(), &w, &h, &stride), RenderResult::kInvalidCall);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 120);
}

TEST_F(Offscreen, SourceRectShowsAMagnifiedPart) {
  Start(64, 36, FMT_A8R8G8B8, 64, 36);
  auto pic = test::Bgra(64, 36, [](int x, int y) { return x < 32 && y < 18 ? kBlue : kRed; });
  ASSERT_EQ(r.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
  EXPECT_EQ(r.GetSourceRect().right, 64);
  EXPECT_EQ(r.GetSourceRect().bottom, 36);
  r.SetSourceRect({0, 0, 30, 16});
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(r).All(kBlue));
  EXPECT_TRUE(test::Picture(r).All(40, 20, 64, 36, kRed));  // a capture is the whole picture

  for (SourceRect bad : {SourceRect{0, 0, 0, 10}, SourceRect{-2, 0, 10, 10},
                         SourceRect{0, 0, 65, 36}, SourceRect{10, 10, 5, 20}}) {
    r.SetSourceRect(bad);
    EXPECT_EQ(r.PresentNext(), RenderResult::kInvalidCall);
  }
}

TEST_F(Offscreen, WithoutFillThePictureKeepsItsShape) {
  Start(64, 36, FMT_A8R8G8B8, 100, 100);
  r.SetFillWindow(0);
  EXPECT_EQ(r.GetFillWindow(), 0);
  ASSERT_EQ(UploadBgra(kRed), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  const Image shown = test::Shown(r);
  // 100 × 56 in the middle, black above and below.
  EXPECT_TRUE(shown.All(0, 0, 100, 20, kBlack));
  EXPECT_TRUE(shown.All(0, 24, 100, 76, kRed));
  EXPECT_TRUE(shown.All(0, 80, 100, 100, kBlack));
}

// A planar picture has its own size: without fill its shape is kept even where the surface
// has another one (a 4:3 rear camera on a 16:9 surface gets bars at the sides).
TEST_F(Offscreen, WithoutFillAPlanarPictureKeepsItsOwnShape) {
  const test::Yuv red = test::kRedYuv;
  struct Case {
    const char* name;
    int pic_w, pic_h, fill;
    SourceRect source;             // empty: the whole surface
    int left, right, top, bottom;  // where the picture lies in the 128 x 72 window
  };
  const Case cases[] = {
      {"4:3 filling", 48, 36, 1, {}, 0, 128, 0, 72},
      {"4:3 kept", 48, 36, 0, {}, 16, 112, 0, 72},
      {"16:9 kept", 64, 36, 0, {}, 0, 128, 0, 72},
      {"square kept", 36, 36, 0, {}, 28, 100, 0, 72},
      // Magnified: the left half of a 4:3 picture is 2:3.
      {"4:3 left half kept", 48, 36, 0, {0, 0, 32, 36}, 40, 88, 0, 72},
      {"wide kept", 64, 18, 0, {}, 0, 128, 18, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SdlRenderer x;
    ASSERT_EQ(x.Initialize(0, true), RenderResult::kOk);
    ASSERT_EQ(x.CreateVideoSurfaces(64, 36, FMT_YUY2), RenderResult::kOk);
    x.SetFillWindow(c.fill);
    x.SetWindowSize(128, 72);
    if (c.source.right > 0) x.SetSourceRect(c.source);
    ASSERT_TRUE(x.AcceptsPlanar());
    const Planes pic = MakePlanes(c.pic_w, c.pic_h, [&](int, int) { return red; });
    ASSERT_EQ(x.UploadPlanar(pic.View(), 0), RenderResult::kOk);
    ASSERT_EQ(x.PresentNext(), RenderResult::kOk);
    const Image shown = test::Shown(x);
    // Two pixels of filtering at each edge of the picture.
    EXPECT_TRUE(shown.All(c.left + 2, c.top + 2, c.right - 2, c.bottom - 2, kRed));
    if (c.left > 0) {
      EXPECT_TRUE(shown.All(0, 0, c.left - 1, 72, kBlack));
      EXPECT_TRUE(shown.All(c.right + 1, 0, 128, 72, kBlack));
    }
    if (c.top > 0) {
      EXPECT_TRUE(shown.All(0, 0, 128, c.top - 1, kBlack));
      EXPECT_TRUE(shown.All(0, c.bottom + 1, 128, 72, kBlack));
    }
  }
}

// Packed YUV on the software driver is scaled and converted in one step to the window's
// size; the source rectangle, the picture's shape and SDL's colours must stay as they are.
TEST_F(Offscreen, PackedYuvHonoursSourceRectShapeAndColours) {
  const test::Yuv blue = test::kBlueYuv, red = test::kRedYuv;
  {
    SCOPED_TRACE("source rectangle");
    Start(64, 36, FMT_YUY2, 64, 36);
    auto pic = test::Yuy2(64, 36, [&](int x, int y) { return x < 32 && y < 18 ? blue : red; });
    ASSERT_EQ(r.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
    r.SetSourceRect({0, 0, 30, 16});
    ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
    EXPECT_TRUE(test::Shown(r).All(kBlue));
    r.SetSourceRect({34, 20, 64, 36});
    ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
    EXPECT_TRUE(test::Shown(r).All(kRed));
  }
  {
    SCOPED_TRACE("shape kept without fill");
    SdlRenderer narrow;
    ASSERT_EQ(narrow.Initialize(0, true), RenderResult::kOk);
    ASSERT_EQ(narrow.CreateVideoSurfaces(64, 36, FMT_YUY2), RenderResult::kOk);
    narrow.SetFillWindow(0);
    narrow.SetWindowSize(100, 100);
    auto pic = test::UniformYuy2(64, 36, red);
    ASSERT_EQ(narrow.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
    ASSERT_EQ(narrow.PresentNext(), RenderResult::kOk);
    const test::Image shown = test::Shown(narrow);
    EXPECT_TRUE(shown.All(0, 0, 100, 20, kBlack));
    EXPECT_TRUE(shown.All(0, 24, 100, 76, kRed));
    EXPECT_TRUE(shown.All(0, 80, 100, 100, kBlack));
  }
  // The colours are SDL's own for the surface's size (its coefficients may depend on it).
  for (int h : {36, 600}) {
    SCOPED_TRACE(h);
    const test::Yuv c{150, 60, 200};
    SdlRenderer tall;
    ASSERT_EQ(tall.Initialize(0, true), RenderResult::kOk);
    ASSERT_EQ(tall.CreateVideoSurfaces(64, h, FMT_YUY2), RenderResult::kOk);
    tall.SetWindowSize(32, 32);
    auto pic = test::UniformYuy2(64, h, c);
    std::vector<std::uint32_t> sdl(std::size_t(64) * h);
    ASSERT_EQ(SDL_ConvertPixels(64, h, SDL_PIXELFORMAT_YUY2, pic.data(), 128,
                                SDL_PIXELFORMAT_ARGB8888, sdl.data(), 256),
              0);
    const Rgb expected{std::uint8_t(sdl[0] >> 16), std::uint8_t(sdl[0] >> 8), std::uint8_t(sdl[0])};
    ASSERT_EQ(tall.UploadPicture(pic.data(), nullptr, nullptr, 0), RenderResult::kOk);
    ASSERT_EQ(tall.PresentNext(), RenderResult::kOk);
    EXPECT_TRUE(test::Shown(tall).All(expected, 3));
  }
}

TEST_F(Offscreen, AForcedDeviceLossIsReportedByEveryDeviceStep) {
  Start(32, 18, FMT_A8R8G8B8);
  ASSERT_EQ(UploadBgra(kRed), RenderResult::kOk);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  EXPECT_EQ(r.IsDeviceLost(), 0);
  r.ForceDeviceLost();
  EXPECT_EQ(r.IsDeviceLost(), 1);
  EXPECT_EQ(UploadBgra(kGreen), RenderResult::kDeviceLost);
  EXPECT_EQ(r.PresentNext(), RenderResult::kDeviceLost);
  EXPECT_EQ(r.Redraw(), RenderResult::kDeviceLost);
  EXPECT_EQ(r.CreateVideoSurfaces(32, 18, FMT_A8R8G8B8), RenderResult::kDeviceLost);
  EXPECT_EQ(r.IsDeviceLost(), 1);  // stays lost until the renderer is rebuilt
  // The picture already shown can still be saved.
  EXPECT_TRUE(test::Picture(r).All(kRed));
}

TEST_F(Offscreen, SdlResetEventsMarkTheDeviceLost) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  struct Case {
    Uint32 type;
    int lost;
  };
  const Case cases[] = {{SDL_RENDER_DEVICE_RESET, 1},
                        {SDL_RENDER_TARGETS_RESET, 1},
                        {SDL_USEREVENT, 0},
                        {SDL_WINDOWEVENT, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SdlRenderer renderer;
    ASSERT_EQ(renderer.Initialize(0, true), RenderResult::kOk);
    SDL_Event event{};
    event.type = c.type;
    ASSERT_GE(SDL_PushEvent(&event), 0);
    EXPECT_EQ(renderer.IsDeviceLost(), c.lost);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // A renderer that is gone no longer listens.
  {
    SdlRenderer gone;
    ASSERT_EQ(gone.Initialize(0, true), RenderResult::kOk);
  }
  SDL_Event event{};
  event.type = SDL_RENDER_DEVICE_RESET;
  EXPECT_GE(SDL_PushEvent(&event), 0);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(Offscreen, BadCallsFailWithTheirCodes) {
  SdlRenderer fresh;
  std::uint8_t byte = 0;
  // No device yet: creating surfaces fails instead of ending the process.
  EXPECT_EQ(fresh.CreateVideoSurfaces(32, 18, FMT_YUY2), RenderResult::kInvalidCall);
  EXPECT_EQ(fresh.UploadPicture(&byte, nullptr, nullptr, 0), RenderResult::kInvalidCall);
  EXPECT_EQ(fresh.PresentNext(), RenderResult::kInvalidCall);
  EXPECT_EQ(fresh.Redraw(), RenderResult::kInvalidCall);

  ASSERT_EQ(fresh.Initialize(0, true), RenderResult::kOk);
  EXPECT_EQ(fresh.Initialize(0, true), RenderResult::kInvalidCall);
  EXPECT_EQ(fresh.UploadPicture(&byte, nullptr, nullptr, 0),
            RenderResult::kInvalidCall);  // no surfaces
  EXPECT_EQ(fresh.CreateVideoSurfaces(31, 18, FMT_YUY2), RenderResult::kInvalidCall);
  EXPECT_EQ(fresh.CreateVideoSurfaces(32, 18, 0x12345678u), RenderResult::kInvalidCall);
  EXPECT_EQ(fresh.CheckSurfaceFormat(0x12345678u), RenderResult::kNotAvailable);
  EXPECT_EQ(fresh.UploadPicture(nullptr, nullptr, nullptr, 0), RenderResult::kNullPointer);

  ASSERT_EQ(fresh.CreateVideoSurfaces(32, 18, FMT_NV12), RenderResult::kOk);
  std::vector<std::uint8_t> luma(32 * 18);
  EXPECT_EQ(fresh.UploadPicture(luma.data(), nullptr, nullptr, 0), RenderResult::kNullPointer);
  int w = 0, h = 0;
  EXPECT_EQ(fresh.CaptureDisplay(nullptr, &w, nullptr, &h), RenderResult::kNullPointer);
}

TEST_F(Offscreen, TestHooksFailInitializationsAndRefuseAFormat) {
  // The third Initialize from now fails once; the others succeed.
  SdlRenderer::TestFailInitializations(2, 1);
  RenderResult results[4];
  std::vector<std::unique_ptr<SdlRenderer>> renderers;
  for (RenderResult& hr : results) {
    renderers.push_back(std::make_unique<SdlRenderer>());
    hr = renderers.back()->Initialize(0, true);
  }
  EXPECT_EQ(results[0], RenderResult::kOk);
  EXPECT_EQ(results[1], RenderResult::kOk);
  EXPECT_EQ(results[2], RenderResult::kFail);
  EXPECT_EQ(results[3], RenderResult::kOk);
  EXPECT_EQ(renderers[2]->Initialize(0, true), RenderResult::kOk);  // a failed one can be retried

  SdlRenderer::TestRefuseSurfaceFormat(FMT_YUY2);
  EXPECT_EQ(renderers[0]->CheckSurfaceFormat(FMT_YUY2), RenderResult::kNotAvailable);
  EXPECT_EQ(renderers[0]->CreateVideoSurfaces(64, 36, FMT_YUY2), RenderResult::kNotAvailable);
  EXPECT_EQ(renderers[0]->CreateVideoSurfaces(64, 36, FMT_A8R8G8B8), RenderResult::kOk);
  SdlRenderer::TestRefuseSurfaceFormat(0);
  EXPECT_EQ(renderers[0]->CreateVideoSurfaces(64, 36, FMT_YUY2), RenderResult::kOk);
}

TEST_F(Offscreen, ShowFrameUploadsAndPresents) {
  Start(32, 18, FMT_YUY2);
  auto pic = test::UniformYuy2(32, 18, test::kGreenYuv);
  ASSERT_EQ(r.ShowFrame(pic.data(), nullptr, nullptr), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(r).All(kGreen));
}

TEST_F(Offscreen, DeviceCallsFromAnotherThreadAreRefusedUploadsAreNot) {
  Start(32, 18, FMT_A8R8G8B8);
  RenderResult present{}, redraw{}, create{}, capture{}, upload = RenderResult::kNoPicture;
  std::thread other([&] {
    present = r.PresentNext();
    redraw = r.Redraw();
    create = r.CreateVideoSurfaces(32, 18, FMT_YUY2);
    int w = 0, h = 0, s = 0;
    capture = r.CaptureDisplay(nullptr, &w, &h, &s);
    upload = UploadBgra(kBlue);
  });
  other.join();
  EXPECT_EQ(present, RenderResult::kInvalidCall);
  EXPECT_EQ(redraw, RenderResult::kInvalidCall);
  EXPECT_EQ(create, RenderResult::kInvalidCall);
  EXPECT_EQ(capture, RenderResult::kInvalidCall);
  EXPECT_EQ(upload, RenderResult::kOk);
  EXPECT_EQ(r.PresentCount(), 0u);
  ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
  EXPECT_TRUE(test::Shown(r).All(kBlue));
}

// A decode thread uploading while the owner presents never shows a torn picture.
TEST_F(Offscreen, ConcurrentUploadsNeverTearAPicture) {
  constexpr int W = 640, H = 360;
  Start(W, H, FMT_A8R8G8B8, 160, 90);
  // Three pictures over two surfaces, so each surface keeps getting a different one.
  const std::vector<std::uint8_t> pics[3] = {test::UniformBgra(W, H, kRed),
                                             test::UniformBgra(W, H, kBlue),
                                             test::UniformBgra(W, H, kGreen)};
  ASSERT_EQ(r.UploadPicture(pics[0].data(), nullptr, nullptr, 0), RenderResult::kOk);
  std::atomic<bool> stop{false};
  std::atomic<int> uploads{0};
  std::thread decoder([&] {
    for (int i = 0; !stop.load(); ++i) {
      if (r.UploadPicture(pics[i % 3].data(), nullptr, nullptr, 0) == RenderResult::kOk) ++uploads;
    }
  });
  int presents = 0;
  while (uploads.load() < 300 || presents < 100) {
    ASSERT_EQ(r.PresentNext(), RenderResult::kOk);
    ++presents;
    const Image picture = test::Picture(r);
    const Rgb first = picture.At(0, 0);
    ASSERT_TRUE(first == kRed || first == kBlue || first == kGreen) << first;
    ASSERT_TRUE(picture.All(first, 0));
    const Image shown = test::Shown(r);
    ASSERT_TRUE(shown.All(shown.At(0, 0), 0));
    if (presents > 5000) break;
  }
  stop = true;
  decoder.join();
  EXPECT_GE(uploads.load(), 300);
}

}  // namespace
}  // namespace kavrin
