// Upload + present of 1920x1080 pictures into a 960x540 window, for the software driver and
// whatever accelerated drivers SDL offers here, plus the off-screen target. Process CPU time
// includes driver threads (llvmpipe); the X server's own work is not in it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/sdl_renderer.h"
#include "engine/render/video_surface.h"
#include "x11_test_window.h"

namespace {

using namespace kavrin;

// Times two stretches of a picture's way to the screen. UploadPresent pushes packed pictures
// through an SdlRenderer into an X11 test window or an off-screen target, and Shrink runs
// ShrinkPicture over planar pictures held in memory. Which drivers exist is known only at run
// time, so main asks SDL for them and registers the benchmarks itself before running them. A run
// whose display, renderer or driver cannot be had is skipped with an error, so it leaves no
// misleading time.
constexpr int kPictureW = 1920, kPictureH = 1080;
constexpr int kPaneW = 960, kPaneH = 540;

// Two different pictures so that every present converts a new one.
std::vector<std::vector<std::uint8_t>> Pictures(std::uint32_t format) {
  // YUY2 takes two bytes a pixel, so a picture is 1920 * 1080 * 2 = 4,147,200 bytes; the 32-bit
  // format takes twice that.
  const int bpp = format == FMT_YUY2 ? 2 : 4;
  std::vector<std::vector<std::uint8_t>> pics(2);
  for (int k = 0; k < 2; ++k) {
    pics[k].resize(std::size_t(kPictureW) * kPictureH * bpp);
    // The cast keeps the value modulo 256. The pictures differ by 91 in every byte: byte 0 is 0 in
    // the first and 91 in the second.
    for (std::size_t i = 0; i < pics[k].size(); ++i) pics[k][i] = std::uint8_t(i * 7 + k * 91);
  }
  return pics;
}

void UploadPresent(benchmark::State& state, std::string driver, std::uint32_t format, bool window) {
  // Declared before the renderer, so it is destroyed after it and the renderer never outlives its
  // window. Off-screen runs leave it null and pass 0 to Initialize.
  std::unique_ptr<test::X11TestWindow> win;
  if (window) {
    if (std::getenv("DISPLAY") == nullptr) {
      state.SkipWithError("no X display");
      return;
    }
    win = std::make_unique<test::X11TestWindow>(0, 0, kPaneW, kPaneH);
    if (!win->ok()) {
      state.SkipWithError("cannot open the X display");
      return;
    }
  }
  SdlRenderer r(driver);
  if (r.Initialize(window ? win->child() : 0, true) != RenderResult::kOk ||
      r.CreateVideoSurfaces(kPictureW, kPictureH, format) != RenderResult::kOk) {
    state.SkipWithError("renderer setup failed");
    return;
  }
  // Without this check a renderer that came up with another driver would have its time filed under
  // the requested driver's name.
  if (window && r.DriverName() != driver) {
    state.SkipWithError(("got driver " + r.DriverName()).c_str());
    return;
  }
  r.SetWindowSize(kPaneW, kPaneH);
  r.AddRectangleOverlay(1, 400, 300, 1500, 800, 6.0f, 0xFFFFFF, 255);
  // Filled before the loop, so making the pictures is not part of the time.
  const auto pics = Pictures(format);
  int k = 0;
  for (auto _ : state) {
    if (r.UploadPicture(pics[k].data(), nullptr, nullptr, 0) != RenderResult::kOk ||
        r.PresentNext() != RenderResult::kOk) {
      // SkipWithError does not leave the loop by itself; the break is needed.
      state.SkipWithError("present failed");
      break;
    }
    k ^= 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(window ? r.DriverName() : "off-screen");
}

void Register(const std::string& name, std::string driver, std::uint32_t format, bool window) {
  // The lambda holds copies of the driver name and format, because it runs from
  // RunSpecifiedBenchmarks, long after the arguments of this call are gone.
  benchmark::RegisterBenchmark(
      name.c_str(), [=](benchmark::State& s) { UploadPresent(s, driver, format, window); })
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}

// Shrinking a 4:2:0 picture to a pane, the pictures taken in turn from a set larger than the
// caches (some 75 MB): a decoded picture is cold when it is shown.
void Shrink(benchmark::State& state, int in_w, int in_h, int out_w, int out_h) {
  // The count falls as the pictures grow, which keeps the set about the same size: 24 at
  // 1920x1080, 13 at 2560x1440, 6 at 3840x2160, and at least 4. The luma stride is 64 bytes longer
  // than the row, so rows do not adjoin.
  const int pictures = std::max(4, 24 * 1920 * 1080 / (in_w * in_h)), luma_stride = in_w + 64;
  // Owns the bytes that the entries of pics point into. Each plane is resized once, before its
  // data pointer is taken, so the pointers hold for the whole run.
  std::vector<std::vector<std::uint8_t>> planes(static_cast<std::size_t>(pictures) * 3);
  std::vector<PlanarPicture> pics(static_cast<std::size_t>(pictures));
  for (int k = 0; k < pictures; ++k) {
    PlanarPicture& p = pics[k];
    p.width = in_w;
    p.height = in_h;
    for (int i = 0; i < 3; ++i) {
      // Chroma planes have half the stride and half the rows: 1920x1080 gives 1984 x 1080 for luma
      // and 992 x 540 for each chroma plane.
      const int stride = i == 0 ? luma_stride : luma_stride / 2, rows = i == 0 ? in_h : in_h / 2;
      std::vector<std::uint8_t>& v = planes[k * 3 + i];
      v.resize(std::size_t(stride) * rows);
      for (std::size_t j = 0; j < v.size(); ++j) v[j] = std::uint8_t(j * 13 + k * 7 + i);
      p.plane[i] = v.data();
      p.stride[i] = stride;
    }
  }
  // The output store and the scratch space live outside the loop, so buffers kept in them can
  // serve the next picture.
  std::vector<std::uint8_t> store;
  ShrinkScratch scratch;
  int k = 0;
  for (auto _ : state) {
    PlanarPicture out;
    if (!ShrinkPicture(pics[k], 0, 0, in_w, in_h, out_w, out_h, &store, &out, &scratch)) {
      state.SkipWithError("shrink refused");
      break;
    }
    benchmark::DoNotOptimize(out.plane[0][0]);
    k = (k + 1) % pictures;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> drivers;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0) drivers.push_back(info.name);
  }
  for (const std::string& d : drivers) {
    Register("UploadPresent/window/" + d + "/YUY2", d, FMT_YUY2, true);
    Register("UploadPresent/window/" + d + "/BGRA", d, FMT_A8R8G8B8, true);
  }
  Register("UploadPresent/offscreen/YUY2", "software", FMT_YUY2, false);
  struct Sizes {
    int in_w, in_h, out_w, out_h;
  };
  // The ratios are 3, 2, 2.4, 4 and 6, so one of them is not a whole number. Each lambda copies
  // its sizes, since the list is gone when the benchmarks run.
  for (const Sizes& z :
       {Sizes{1920, 1080, 640, 360}, Sizes{1920, 1080, 960, 540}, Sizes{1920, 1080, 800, 450},
        Sizes{2560, 1440, 640, 360}, Sizes{3840, 2160, 640, 360}})
    benchmark::RegisterBenchmark(
        ("ShrinkPicture/" + std::to_string(z.in_w) + "x" + std::to_string(z.in_h) + "/" +
         std::to_string(z.out_w) + "x" + std::to_string(z.out_h))
            .c_str(),
        [z](benchmark::State& s) { Shrink(s, z.in_w, z.in_h, z.out_w, z.out_h); })
        ->Unit(benchmark::kMicrosecond);
  // Takes the library's own options out of argc and argv. Registration has to be finished before
  // RunSpecifiedBenchmarks, which runs what is registered by then.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
