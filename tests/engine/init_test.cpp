// Engine start: the YUY2 attempt, the RGB fall-back and the numbered result lines.
#include <gmock/gmock.h>

#include "engine/player.h"
#include "tests/engine/engine_fixture.h"

namespace kavrin::test {
namespace {

using ::testing::HasSubstr;

// One row of the table: the failures to provoke and the desktop and video sizes, then the expected
// return value, mode, width and a run of consecutive output lines.
struct InitCase {
  bool fail_yuy2;
  bool fail_all;
  int desktop_bits;
  int video_width;
  int result;
  int rgb_mode;
  int surface_width;
  const char* lines;
};

// Line [1] reports the YUY2 attempt and line [2] the RGB one, which appears only after [1] failed.
// In RGB mode a width of 1000 grows to 1024 at 32 bits but to 1008 at 16 bits, while 1920 already
// fits both.
TEST(EngineInitTest, YuyTwoFirstThenRgbWithPaddedWidth) {
  const InitCase cases[] = {
      {false, false, 32, 1920, 1, 0, 1920, "[0] hr = 0x00000000\n[1] hr = 0x00000000\n[3] hr"},
      {true, false, 32, 1000, 1, 1, 1024,
       "[0] hr = 0x00000000\n[1] hr = 0x80004005\n[2] hr = 0x00000000\n[3] hr"},
      {true, false, 16, 1000, 1, 1, 1008, "[1] hr = 0x80004005\n[2] hr = 0x00000000\n"},
      {true, false, 16, 1920, 1, 1, 1920, "[2] hr = 0x00000000\n"},
      {false, true, 32, 1920, 0, 1, 1920, "[1] hr = 0x80004005\n[2] hr = 0x80004005\n"},
  };
  for (const InitCase& c : cases) {
    EngineShared& e = engine();
    // Each renderer made through this factory gets the row's failure switches.
    e.renderer_factory = [&c] {
      auto r = std::make_unique<RecordingRenderer>();
      r->fail_yuy2 = c.fail_yuy2;
      r->fail_surfaces = c.fail_all;
      return r;
    };
    e.desktop_bits = c.desktop_bits;
    e.video_width = c.video_width;
    e.video_height = 16;
    testing::internal::CaptureStdout();
    const int r = player_engine_init(0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, c.result) << c.video_width << "/" << c.desktop_bits;
    EXPECT_EQ(e.rgb_mode, c.rgb_mode);
    EXPECT_EQ(e.surface_width, c.surface_width);
    EXPECT_THAT(out, HasSubstr(c.lines));
    if (r == 1) {
      EXPECT_THAT(out, HasSubstr("[8] hr = "));
      // The cast holds because the factory above makes nothing but RecordingRenderer.
      auto* rec = static_cast<RecordingRenderer*>(e.renderer[1].get());
      ASSERT_NE(rec, nullptr);
      EXPECT_EQ(rec->SurfaceWidth(), c.surface_width);
      EXPECT_EQ(rec->surface_format,
                c.rgb_mode ? (c.desktop_bits == 32 ? FMT_A8R8G8B8 : FMT_R5G6B5) : FMT_YUY2);
      EXPECT_EQ(e.render_skipped[0].load(), 1);
      player_engine_shutdown();
    }
    // Checked for failed rows as well, where no shutdown was called: a failed init must itself
    // leave no renderer behind.
    for (int ch = 0; ch < 2; ch++) {
      EXPECT_EQ(e.renderer[ch], nullptr);
      EXPECT_EQ(e.secondary_renderer[ch], nullptr);
    }
  }
}

// Follows a clip from file to upload when YUY2 is refused, with a video narrower than its surface.
TEST(EngineInitTest, RgbModePicturesReachTheRenderersAtTheSurfaceStride) {
  EngineShared& e = engine();
  e.renderer_factory = [] {
    auto r = std::make_unique<RecordingRenderer>();
    r->fail_yuy2 = true;
    return r;
  };
  e.desktop_bits = 32;
  e.video_width = 40;  // padded to 64
  e.video_height = 16;
  testing::internal::CaptureStdout();
  ASSERT_EQ(player_engine_init(0, 0), 1);
  testing::internal::GetCapturedStdout();
  MediaSpec s;
  s.seconds = 0.5;
  const std::string clip = EngineTest::Media("init_rgb.avi", s);
  // The player takes folder and file name separately, so the path is split at its last slash.
  VideoState* is =
      player_open(clip.substr(0, clip.rfind('/')), clip.substr(clip.rfind('/') + 1), 1, 0, 0, -1);
  ASSERT_NE(is, nullptr);
  is->display_enabled.store(1);
  // A negative fraction marks the end of the clip, so the uploads are complete enough to count.
  ASSERT_TRUE(WaitFor([&] { return player_get_fraction(is) < 0; }, 5.0));
  auto* rec = static_cast<RecordingRenderer*>(e.renderer[0].get());
  EXPECT_GE(rec->upload_count.load(), 14);
  // BGRA of the front stream's grey: blue first, alpha last.
  ASSERT_FALSE(rec->uploads().empty());
  EXPECT_NEAR(rec->uploads().back().first_byte, 48, 12);
  // The queued picture has the padded width of 64, not 40, so its rows match the surface's.
  EXPECT_EQ(is->pictq.pictures[0].width, 64);
  player_close(is);
  player_engine_shutdown();
}

}  // namespace
}  // namespace kavrin::test
