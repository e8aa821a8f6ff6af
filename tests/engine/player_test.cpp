// Opening, demultiplexing and video decoding on real generated recordings.
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "engine/player_internal.h"
#include "tests/engine/engine_fixture.h"

namespace kavrin::test {
namespace {

using ::testing::HasSubstr;

// The generator writes camera, sound, camera, so the library's stream numbers are 0 for the first
// camera, 1 for the sound and 2 for the second camera.
MediaSpec TwoCameraSpec(double seconds = 2.0) {
  MediaSpec s;
  s.seconds = seconds;
  s.video_streams = 2;
  s.audio_channels = 2;
  return s;
}

class PlayerTest : public EngineTest {
 protected:
  static std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }
  static std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  VideoState* Open(const std::string& path, int channel, int stream, int frames) {
    return player_open(Folder(path), Name(path), channel == 1 ? 1 : 0, channel, stream, frames);
  }
  // player_open returns before the file has been analysed, so tests that read what the analysis
  // fills in wait here until video_index is no longer negative.
  static bool Analysed(VideoState* is) {
    return WaitFor([&] { return is->video_index.load() >= 0; }, 5.0);
  }
};

TEST_F(PlayerTest, MissingFileGivesNullAndTheMessage) {
  testing::internal::CaptureStderr();
  VideoState* is = player_open(TempDir(), "no-such-clip.avi", 0, 0, 0, 10);
  EXPECT_EQ(is, nullptr);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("Failed to initialize VideoState!\n"));
  // A failed open must leave the channel counted as finished, or the other channel would wait for
  // it.
  EXPECT_EQ(engine().eof[0].load(), 1);
}

TEST_F(PlayerTest, BothChannelsOfATwoCameraAviComeOutInStepAndEndTogether) {
  const std::string path = Media("two_cam.avi", TwoCameraSpec());
  // Only the rear is mirrored, so the flags recorded with the uploads also show that each channel
  // uses its own setting.
  engine().mirror[1].store(1);
  VideoState* rear = Open(path, 1, 2, 60);
  VideoState* front = Open(path, 0, 0, 60);
  ASSERT_NE(rear, nullptr);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(engine().current_player[0].load(), front);
  EXPECT_EQ(engine().current_player[1].load(), rear);
  // Only the front opens the sound track (stream 1 between the two cameras).
  EXPECT_TRUE(WaitFor([&] { return front->audio_index.load() == 1; }, 5.0));

  std::vector<Picture> pics[2];
  // Both queues are emptied in parallel: a channel that nobody drains stops once its two slots are
  // full, and the pair could not end together.
  std::thread t([&] { pics[1] = DrainPictures(rear, 1000, 10.0); });
  pics[0] = DrainPictures(front, 1000, 10.0);
  t.join();
  for (int ch = 0; ch < 2; ch++) {
    ASSERT_EQ(pics[ch].size(), 60u) << "channel " << ch;
    for (size_t i = 0; i < pics[ch].size(); i++) {
      // Picture i is due at i / 30, so the last one, number 59, comes at about 1.967 s.
      EXPECT_NEAR(pics[ch][i].pts, i / 30.0, 1e-6) << ch << " " << i;
      EXPECT_NEAR(pics[ch][i].duration, 1 / 30.0, 1e-9);
    }
    // The library's stream index picked the camera: each stream has its own luma.
    auto ups = primary[ch]->uploads();
    ASSERT_EQ(ups.size(), 60u);
    // The cameras have luma 60 and 180, so a tolerance of 2 absorbs coding loss and still tells
    // them apart.
    EXPECT_NEAR(ups.back().first_byte, StreamLuma(ch), 2);
    EXPECT_EQ(ups.back().mirror, ch == 1 ? 1 : 0);
    // Without the magnified view the secondary renderer is never shown and gets nothing.
    EXPECT_EQ(secondary[ch]->uploads().size(), 0u);
  }
  EXPECT_EQ(rear->audio_index.load(), -1);
  EXPECT_TRUE(
      WaitFor([] { return engine().ended[0].load() == 1 && engine().ended[1].load() == 1; }, 5.0));
  player_close(rear);
  player_close(front);
  EXPECT_EQ(engine().current_player[0].load(), nullptr);
  EXPECT_EQ(engine().eof[0].load(), 1);
  EXPECT_EQ(engine().eof[1].load(), 1);
}

TEST_F(PlayerTest, AviDurationComesFromTheLibrarysFrameCount) {
  const std::string avi = Media("two_cam.avi", TwoCameraSpec());
  MediaSpec mkv = TwoCameraSpec();
  mkv.container = "matroska";
  // Without sound the second camera is stream 1, which the last case asks for and must not get.
  mkv.audio_channels = 0;
  const std::string named = Media("avi_named.mkv", mkv);
  struct Case {
    std::string path;
    int stream, frames;
    std::int64_t duration_us;  // -1: the file's own (about 2 s)
    int video_index;
  };
  // The frame counts deliberately disagree with the 2 s file: 1800 / 30 = 60 s and 3600 / 30 = 120
  // s, so the source of the duration is plain. A count of -1 leaves the file's own duration in
  // force.
  const Case cases[] = {
      {avi, 0, 1800, 60000000, 0},
      {avi, 2, 3600, 120000000, 2},
      {avi, 2, -1, -1, 2},
      // The name says "avi" but the demuxer does not: own duration, automatic stream.
      {named, 1, 1800, -1, 0},
  };
  for (const Case& c : cases) {
    VideoState* is = Open(c.path, 0, c.stream, c.frames);
    ASSERT_NE(is, nullptr);
    ASSERT_TRUE(Analysed(is));
    if (c.duration_us > 0)
      EXPECT_EQ(is->duration_us.load(), c.duration_us) << c.path << " " << c.frames;
    else
      EXPECT_NEAR(is->duration_us.load() / 1e6, 2.0, 0.1) << c.path;
    EXPECT_EQ(is->video_index.load(), c.video_index) << c.path;
    player_close(is);
  }
}

TEST_F(PlayerTest, ChannelThatEndsFirstWaitsForTheOther) {
  MediaSpec shorter;
  shorter.seconds = 1.0;
  MediaSpec longer;
  longer.seconds = 2.0;
  const std::string a = Media("short_1s.avi", shorter);
  const std::string b = Media("long_2s.avi", longer);

  // Alone, the front ends by itself: the rear counts as finished.
  VideoState* front = Open(a, 0, 0, 30);
  EXPECT_EQ(DrainPictures(front, 1000, 5.0).size(), 30u);
  EXPECT_TRUE(WaitFor([] { return engine().ended[0].load() == 1; }, 3.0));
  player_close(front);

  // The first half set this flag; clearing it makes the check for 0 below speak for the second
  // half alone.
  engine().ended[0].store(0);
  VideoState* rear = Open(b, 1, 0, 60);
  front = Open(a, 0, 0, 30);
  EXPECT_EQ(DrainPictures(front, 1000, 5.0).size(), 30u);
  EXPECT_TRUE(WaitFor([] { return engine().eof[0].load() == 1; }, 3.0));
  // The rear is held back (nobody takes its pictures), so the clip has not ended.
  SDL_Delay(400);
  // eof tells that one channel has run out, ended that the clip is over. With the rear still
  // stalled on a full queue, the front shows the first without the second.
  EXPECT_EQ(engine().ended[0].load(), 0);
  EXPECT_EQ(engine().eof[1].load(), 0);
  EXPECT_EQ(DrainPictures(rear, 1000, 5.0).size(), 60u);
  EXPECT_TRUE(
      WaitFor([] { return engine().ended[0].load() == 1 && engine().ended[1].load() == 1; }, 3.0));
  player_close(front);
  player_close(rear);
}

TEST_F(PlayerTest, SeekSettlingHidesPicturesBeforeTheTarget) {
  struct Case {
    std::string container, name;
    double first_min, first_max;
  };
  // Keyframes every second; the target is 2.5 s.
  const Case cases[] = {
      // AVI: the first decoded picture (the keyframe at 2.0 s) ends the throw-away phase.
      {"avi", "seek.avi", 2.0 + 0.5 / 30, 2.0 + 1.5 / 30},
      // Elsewhere pictures more than 100 ms before the target stay hidden.
      {"mp4", "seek.mp4", 2.4, 2.5 + 1.5 / 30},
  };
  for (const Case& c : cases) {
    MediaSpec s;
    s.container = c.container;
    s.seconds = 4.0;
    const std::string path = Media(c.name, s);
    VideoState* is = Open(path, 0, 0, 120);
    ASSERT_NE(is, nullptr);
    auto before = DrainPictures(is, 5, 5.0);
    ASSERT_EQ(before.size(), 5u);
    // The target is stored before the flag, so a thread that sees the flag set finds the new
    // target.
    is->seek_target_us.store(2500000);
    is->seek_pending.store(1);
    auto after = DrainPictures(is, 40, 5.0);
    double first = -1;
    // Pictures decoded before the seek may still be queued, from about 0.17 s on. The 1.5 s limit
    // skips them, and if nothing follows, first stays -1 and the check fails.
    for (const Picture& p : after)
      if (p.pts > 1.5) {
        first = p.pts;
        break;
      }
    EXPECT_GE(first, c.first_min) << c.container;
    EXPECT_LE(first, c.first_max) << c.container;
    player_close(is);
  }
}

TEST_F(PlayerTest, FailedPlayerDoesNotStopTheEngineForOthers) {
  // A subtitle file can be opened as a container but has neither picture nor sound, so player_open
  // succeeds and the failure shows later, when has_demuxer drops to 0.
  const std::string srt = TempDir() + "/only_text.srt";
  {
    std::ofstream f(srt);
    f << "1\n00:00:00,000 --> 00:00:01,000\nhello\n\n";
  }
  testing::internal::CaptureStderr();
  VideoState* bad = Open(srt, 0, -1, -1);
  ASSERT_NE(bad, nullptr);
  ASSERT_TRUE(WaitFor([&] { return bad->has_demuxer.load() == 0; }, 5.0));
  player_close(bad);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("could not open codecs"));

  // Picture allocation still needs the engine event thread.
  VideoState* good = Open(Media("two_cam.avi", TwoCameraSpec()), 0, 0, 60);
  EXPECT_EQ(DrainPictures(good, 10, 5.0).size(), 10u);
  player_close(good);
}

TEST_F(PlayerTest, PictureAllocationFailureIsReportedAndPlaybackGoesOn) {
  testing::internal::CaptureStderr();
  engine_fail_next_allocations(AllocSite::kPicture, 1);
  VideoState* is = Open(Media("two_cam.avi", TwoCameraSpec()), 0, 0, 60);
  // The picture that got no buffer still passes through the queue, so 60 are drained although only
  // 60 - 1 = 59 are uploaded.
  EXPECT_EQ(DrainPictures(is, 1000, 10.0).size(), 60u);
  player_close(is);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Cannot allocate a picture"));
  // The picture without a buffer was neither converted nor uploaded.
  EXPECT_EQ(primary[0]->uploads().size(), 59u);
}

TEST_F(PlayerTest, PlayerAllocationFailureGivesNull) {
  testing::internal::CaptureStderr();
  // Running out of memory for the player must look to the caller just like a missing file: null
  // and the same message.
  engine_fail_next_allocations(AllocSite::kPlayer, 1);
  EXPECT_EQ(Open(Media("two_cam.avi", TwoCameraSpec()), 0, 0, 60), nullptr);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("Failed to initialize VideoState!\n"));
}

TEST_F(PlayerTest, OpenAndCloseAtAnyMomentNeverHangs) {
  const std::string path = Media("two_cam.avi", TwoCameraSpec());
  // The delays catch the players at different stages, from just created to playing; from 20 ms on,
  // a few front pictures are drained too.
  for (int delay_ms : {0, 0, 1, 5, 20, 60, 200}) {
    VideoState* rear = Open(path, 1, 2, 60);
    VideoState* front = Open(path, 0, 0, 60);
    ASSERT_NE(front, nullptr);
    SDL_Delay(delay_ms);
    if (delay_ms >= 20) DrainPictures(front, 3, 1.0);
    // Taken after the drain, so the limit covers the two closes alone. The rear is never drained,
    // so closing it may have to free a thread that waits on a full queue.
    const double t0 = engine_now_s();
    player_close(front);
    player_close(rear);
    EXPECT_LT(engine_now_s() - t0, 2.0) << delay_ms;
  }
}

}  // namespace
}  // namespace kavrin::test
