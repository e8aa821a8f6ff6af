// Both channels of a recording played into two real X11 panes (under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/coordination.h"
#include "tests/engine/engine_fixture.h"
#include "tests/render/x11_test_window.h"

namespace kavrin::test {
namespace {

// Share of a pane's pixels whose grey level lies within 12 of `grey`.
double ShareOfGrey(X11TestWindow& pane, int grey) {
  // A pixel counts only if all three channels are near the grey, so a tinted picture fails. An
  // empty screenshot gives 0, which avoids a division by zero and fails the caller's comparison.
  int w = 0, h = 0;
  auto px = pane.Screenshot(&w, &h);
  if (px.empty()) return 0;
  int hits = 0;
  for (std::uint32_t p : px) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (std::abs(r - grey) <= 12 && std::abs(g - grey) <= 12 && std::abs(b - grey) <= 12) hits++;
  }
  return double(hits) / px.size();
}

TEST(X11PlayTest, BothCamerasAppearInTheirOwnPanes) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  XInitThreads();
  X11TestWindow front_pane(0, 0, 320, 180), rear_pane(0, 0, 320, 180);
  ASSERT_TRUE(front_pane.ok() && rear_pane.ok());
  EngineShared& e = engine();
  e.video_width = 320;
  e.video_height = 180;
  testing::internal::CaptureStdout();
  ASSERT_EQ(player_engine_init(front_pane.child(), rear_pane.child()), 1);
  testing::internal::GetCapturedStdout();
  player_set_pane_size(0, 320, 180);
  player_set_pane_size(1, 320, 180);

  MediaSpec s;
  s.seconds = 2.0;
  s.video_streams = 2;
  s.audio_channels = 2;
  const std::string clip = EngineTest::Media("two_cam.avi", s);
  const std::string folder = clip.substr(0, clip.rfind('/')),
                    name = clip.substr(clip.rfind('/') + 1);
  player_clear_frames();
  VideoState* rear = player_open(folder, name, 1, 1, 2, 60);
  VideoState* front = player_open(folder, name, 0, 0, 0, 60);
  ASSERT_TRUE(rear && front);
  rear->display_enabled.store(1);
  front->display_enabled.store(1);
  ASSERT_TRUE(WaitFor(
      [&] {
        return front->probes.pictures_presented.load() > 20 &&
               rear->probes.pictures_presented.load() > 20;
      },
      10.0));

  // Luma 60 and 180 of the two streams come out as grey 51 and 191.
  EXPECT_GT(ShareOfGrey(front_pane, 51), 0.9);
  EXPECT_GT(ShareOfGrey(rear_pane, 191), 0.9);
  std::unique_ptr<std::uint8_t[]> pixels;
  int w = 0, h = 0, stride = 0;
  ASSERT_EQ(player_capture(front, &pixels, &w, &h, &stride), RenderResult::kOk);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);
  // The fixture's chroma changes from picture to picture (blue alone moves by up to 13),
  // its luma does not: the first pixel's luma is that of grey 51.
  const double luma = 0.114 * pixels[0] + 0.587 * pixels[1] + 0.299 * pixels[2];
  EXPECT_NEAR(luma, 51, 4);

  ASSERT_TRUE(WaitFor(
      [&] { return player_get_fraction(front) < 0 && player_get_fraction(rear) < 0; }, 10.0));
  EXPECT_GE(front->probes.pictures_presented.load(), 57);
  EXPECT_GE(rear->probes.pictures_presented.load(), 57);
  player_close(front);
  player_close(rear);
  player_engine_shutdown();
}

}  // namespace
}  // namespace kavrin::test
