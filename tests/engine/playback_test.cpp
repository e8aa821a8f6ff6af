// Playback of recorder-layout clips of both generations, with the display step running on
// the engine event thread: speed changes, a broken channel, the sound's time line, seeks,
// the end of a channel and pausing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/engine_events.h"
#include "engine/player_internal.h"
#include "tests/engine/engine_fixture.h"
#include "tests/fixtures/recorder_files.h"

namespace kavrin::test {
namespace {

using fixtures::Generation;

const char* GenerationName(Generation g) { return g == Generation::kTextStream ? "text" : "atoms"; }

// Writes a recorder clip once per name (test programs run in parallel: write privately,
// then rename into place).
std::string RecorderClip(const std::string& name, Generation g, int frames,
                         int audio_rate = 16000) {
  const std::string path = TempDir() + "/" + name;
  if (std::filesystem::exists(path)) return path;
  fixtures::ClipSpec s;
  s.generation = g;
  s.frames = frames;
  s.distinct_frames = 30;
  s.audio_rate = audio_rate;
  const std::string tmp = path + ".tmp" + std::to_string(getpid()) + ".AVI";
  std::string error;
  EXPECT_TRUE(fixtures::WriteClip(tmp, s, &error)) << error;
  std::filesystem::rename(tmp, path);
  return path;
}

// The codec tags of the `n`-th video stream (0 front, 1 rear) made unreadable, as on a
// damaged card: the stream header's handler and the format's compression.
std::string DamagedClip(const std::string& source, int n, const std::string& name) {
  const std::string path = TempDir() + "/" + name;
  if (std::filesystem::exists(path)) return path;
  fixtures::Bytes b = fixtures::ReadFileBytes(source);
  std::size_t at = 0;
  for (int seen = -1; seen < n; seen++) {
    auto it = std::search(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), "vids", "vids" + 4);
    EXPECT_NE(it, b.end());
    at = static_cast<std::size_t>(it - b.begin()) + 4;
  }
  std::memcpy(&b[at], "XXXX", 4);
  auto strf = std::search(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), "strf", "strf" + 4);
  EXPECT_NE(strf, b.end());
  std::memcpy(&*(strf + 8 + 16), "XXXX", 4);
  const std::string tmp = path + ".tmp" + std::to_string(getpid()) + ".AVI";
  EXPECT_TRUE(fixtures::WriteFileBytes(tmp, b));
  std::filesystem::rename(tmp, path);
  return path;
}

// The sound position the audio callback keeps, read while it is held off.
// Frame numbers (time stamp x frame rate) of the B pictures of a file's first video stream.
std::set<long> BPictures(const std::string& path, int fps) {
  std::set<long> b;
  AVFormatContext* ic = nullptr;
  if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0) return b;
  avformat_find_stream_info(ic, nullptr);
  const int v = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = avcodec_find_decoder(ic->streams[v]->codecpar->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, ic->streams[v]->codecpar);
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const double tb = av_q2d(ic->streams[v]->time_base);
  auto take = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0)
      if (frame->pict_type == AV_PICTURE_TYPE_B)
        b.insert(std::lround(frame->best_effort_timestamp * tb * fps));
  };
  while (av_read_frame(ic, pkt) >= 0) {
    if (pkt->stream_index == v && avcodec_send_packet(ctx, pkt) == 0) take();
    av_packet_unref(pkt);
  }
  avcodec_send_packet(ctx, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  avformat_close_input(&ic);
  return b;
}

double SoundTime(const VideoState* is) {
  const SDL_AudioDeviceID dev = engine().audio_device.load();
  if (dev) SDL_LockAudioDevice(dev);
  const double t = is->audio_decoded_time;
  if (dev) SDL_UnlockAudioDevice(dev);
  return t;
}

class PlaybackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EngineShared& e = engine();
    e.renderer_factory = [] { return std::make_unique<RecordingRenderer>(); };
    e.video_width = 64;
    e.video_height = 48;
    e.desktop_bits = 32;
    ASSERT_EQ(player_engine_init(0, 0), 1);
  }
  static void TearDownTestSuite() { player_engine_shutdown(); }
  void SetUp() override {
    EngineShared& e = engine();
    for (int ch = 0; ch < 2; ch++) {
      e.eof[ch].store(1);
      e.ended[ch].store(0);
    }
    e.rear_offset.store(0);
    e.volume.store(50);
    e.saved_volume.store(50);
  }
  void TearDown() override {
    for (VideoState*& p : players_) {
      player_close(p);
      p = nullptr;
    }
  }
  // Rear (stream 2, no sound) first, then the front (stream 0, with sound), as the view.
  void OpenBoth(const std::string& rear_path, const std::string& front_path) {
    players_[1] = Open(rear_path, 1);
    players_[0] = Open(front_path, 0);
    ASSERT_NE(players_[0], nullptr);
    ASSERT_NE(players_[1], nullptr);
  }
  void OpenBoth(const std::string& path) { OpenBoth(path, path); }
  VideoState* Open(const std::string& path, int ch) {
    VideoState* is = player_open(path.substr(0, path.rfind('/')), path.substr(path.rfind('/') + 1),
                                 ch == 1 ? 1 : 0, ch, ch == 1 ? 2 : 0, -1);
    if (is) {
      is->probes.present_log = &logs_[ch];
      is->display_enabled.store(1);
    }
    return is;
  }
  VideoState* front() { return players_[0]; }
  VideoState* rear() { return players_[1]; }
  bool ClipEnded() { return player_get_fraction(front()) < 0 && player_get_fraction(rear()) < 0; }
  // Both players, then their logs are safe to read.
  void CloseBoth() { TearDown(); }
  // Shown rate (time stamp advance per wall second) of a channel between two wall times.
  double ShownRate(int ch, double from, double to) const {
    const VideoState::PresentRecord* first = nullptr;
    const VideoState::PresentRecord* last = nullptr;
    for (const auto& r : logs_[ch]) {
      if (r.wall < from || r.wall > to) continue;
      if (!first) first = &r;
      last = &r;
    }
    if (!first || last == first || last->wall <= first->wall) return 0;
    return (last->pts - first->pts) / (last->wall - first->wall);
  }
  // How closely the pictures shown between two wall times follow a clock running at
  // `speed`: the spread (clip seconds) of their distance behind it. A channel that falls
  // further and further behind, or runs at another speed, spreads without bound.
  struct Lag {
    double spread = 0;
    int pictures = 0;
  };
  Lag LagSpread(int ch, double from, double to, double speed) const {
    Lag lag;
    double most = 0, least = 0;
    const VideoState::PresentRecord* first = nullptr;
    for (const auto& r : logs_[ch]) {
      if (r.wall < from || r.wall > to) continue;
      if (!first) first = &r;
      const double d = (r.wall - first->wall) * speed - (r.pts - first->pts);
      most = std::max(most, d);
      least = std::min(least, d);
      lag.pictures++;
    }
    lag.spread = most - least;
    return lag;
  }
  int Shown(int ch, double from, double to) const {
    int n = 0;
    for (const auto& r : logs_[ch]) n += r.wall >= from && r.wall <= to;
    return n;
  }
  // Waits until a picture decoded after the player's latest seek is on screen.
  static bool WaitForPictureAfterSeek(VideoState* p) {
    if (!WaitFor([&] { return p->seek_pending.load() == 0 && p->seek_settle.load() == 0; }, 3.0))
      return false;
    const int shown = p->probes.pictures_presented.load();
    return WaitFor([&] { return p->probes.pictures_presented.load() > shown + 1; }, 2.0);
  }
  // The event thread has finished whatever display step it was in.
  static void SettleEventThread() {
    engine_call([] {}, true);
  }

  VideoState* players_[2] = {nullptr, nullptr};
  std::vector<VideoState::PresentRecord> logs_[2];
};

class GenerationTest : public PlaybackTest, public ::testing::WithParamInterface<Generation> {};

// Each change takes effect at once on both channels, whatever the speed before it, and a
// change right after a pause and resume (as the view does) too.
TEST_P(GenerationTest, SpeedChangesDuringPlayTakeEffectOnBothChannels) {
  const std::string clip =
      RecorderClip(std::string("pb_speed_") + GenerationName(GetParam()) + ".AVI", GetParam(), 600);
  OpenBoth(clip);
  ASSERT_TRUE(WaitFor([&] { return front()->probes.pictures_presented.load() > 20; }, 5.0));
  struct Change {
    int n, faster;
    bool pause_first;
  };
  const Change changes[] = {{2, 1, false}, {4, 1, false}, {1, 1, false},
                            {2, 0, false}, {4, 0, false}, {3, 1, false},
                            {3, 0, false}, {2, 1, true},  {1, 1, false}};
  struct Window {
    double from, to, speed;
  };
  std::vector<Window> windows;
  constexpr double kHold = 1.3, kSkip = 0.3;
  for (const Change& c : changes) {
    if (c.pause_first) {
      for (VideoState* p : players_) player_pause(p);
      SDL_Delay(200);
      for (VideoState* p : players_) player_resume(p);
    }
    for (VideoState* p : players_) player_set_speed(p, c.n, c.faster);
    const double t = engine_now_s();
    windows.push_back({t + kSkip, t + kHold, c.faster ? c.n : 1.0 / c.n});
    SDL_Delay(static_cast<Uint32>(kHold * 1000));
  }
  ASSERT_FALSE(ClipEnded());
  CloseBoth();
  for (const Window& w : windows)
    for (int ch = 0; ch < 2; ch++)
      EXPECT_NEAR(ShownRate(ch, w.from, w.to) / w.speed, 1.0, 0.1)
          << "channel " << ch << " at speed " << w.speed;
}

// The sound of both generations runs on the pictures' time line: close to the pictures
// while playing, at the new place after a seek, and the clip ends with its pictures.
TEST_P(GenerationTest, RecorderSoundFollowsThePictures) {
  const std::string clip =
      RecorderClip(std::string("pb_sound_") + GenerationName(GetParam()) + ".AVI", GetParam(), 150);
  OpenBoth(clip);
  ASSERT_TRUE(WaitFor([&] { return front()->probes.pictures_presented.load() > 30; }, 5.0));
  ASSERT_TRUE(player_has_audio(front()));
  // The dummy device has no latency of its own, so allow the assumed two buffers.
  EXPECT_NEAR(get_audio_clock(front()), get_video_clock(front()), 0.25);

  player_seek_to_fraction(front(), 0.6);
  player_seek_to_us(rear(), 3000000);
  ASSERT_TRUE(WaitForPictureAfterSeek(front()));
  EXPECT_NEAR(get_audio_clock(front()), get_video_clock(front()), 0.25);
  EXPECT_GT(get_audio_clock(front()), 2.5);

  // From 3 s of a 5 s clip, the end comes with the pictures' end, not the sound's.
  const double seek_done = engine_now_s();
  ASSERT_TRUE(WaitFor([&] { return ClipEnded(); }, 6.0));
  EXPECT_LT(engine_now_s() - seek_done, 3.5);
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, GenerationTest,
                         ::testing::Values(Generation::kTextStream, Generation::kHeaderAtoms),
                         [](const auto& info) { return std::string(GenerationName(info.param)); });

// A channel whose video cannot be opened never freezes the other: the good one plays to
// its end, the clip ends, and the broken pane shows no picture.
TEST_F(PlaybackTest, ABrokenChannelLetsTheOtherPlayToTheEnd) {
  const std::string good = RecorderClip("pb_broken_src.AVI", Generation::kTextStream, 90);
  for (int broken : {1, 0}) {
    SCOPED_TRACE(broken == 1 ? "rear broken" : "front broken");
    const std::string clip =
        DamagedClip(good, broken, broken == 1 ? "pb_broken_rear.AVI" : "pb_broken_front.AVI");
    auto* r = static_cast<RecordingRenderer*>(engine().renderer[broken].get());
    const int resets = r->resets.load();
    OpenBoth(clip);
    const int ok = 1 - broken;
    ASSERT_TRUE(WaitFor([&] { return ClipEnded(); }, 8.0));
    EXPECT_GE(players_[ok]->probes.pictures_presented.load(), 85);
    EXPECT_EQ(players_[broken]->probes.pictures_presented.load(), 0);
    EXPECT_EQ(engine().pictureless[broken].load(), 1);
    EXPECT_GT(r->resets.load(), resets);
    if (broken == 0) {
      // The front without pictures still played its sound on the clip's time line.
      EXPECT_GT(SoundTime(players_[0]), 2.0);
    }
    CloseBoth();
    logs_[0].clear();
    logs_[1].clear();
  }
}

// Seeks land on the target on both channels (AVI seeks go to the key picture before it);
// past the end the clip ends.
TEST_F(PlaybackTest, SeeksLandOnTheTargetOnBothChannels) {
  const std::string clip = RecorderClip("pb_seek.AVI", Generation::kTextStream, 150);
  const double seconds = 5.0;
  for (double fraction : {0.0, 0.5, 0.95, 1.2}) {
    SCOPED_TRACE(fraction);
    OpenBoth(clip);
    ASSERT_TRUE(WaitFor([&] { return front()->probes.pictures_presented.load() > 5; }, 5.0));
    player_seek_to_fraction(front(), fraction);
    player_seek_to_us(rear(), static_cast<std::int64_t>(seconds * fraction * 1e6));
    if (fraction >= 1.0) {
      EXPECT_TRUE(WaitFor([&] { return ClipEnded(); }, 4.0));
    } else {
      for (VideoState* p : players_) {
        ASSERT_TRUE(WaitForPictureAfterSeek(p)) << p->channel;
        const double shown = p->last_shown_pts.load();
        const double target = seconds * fraction;
        EXPECT_GE(shown, target - 1.05) << p->channel;
        EXPECT_LE(shown, target + 0.5) << p->channel;
      }
      if (fraction < 0.9) {
        // The sound starts again at the new place: once the device plays it, sound and
        // pictures agree (a busy machine may start the device a little late).
        EXPECT_TRUE(WaitFor(
            [&] {
              return get_audio_clock(front()) > seconds * fraction - 1.05 &&
                     std::fabs(get_audio_clock(front()) - get_video_clock(front())) <= 0.1;
            },
            2.0))
            << "sound " << get_audio_clock(front()) << " pictures " << get_video_clock(front());
      }
    }
    CloseBoth();
  }
}

// After the front ended (the rear still playing), a seek back plays the front again with
// its sound and its end flag cleared.
TEST_F(PlaybackTest, SeekingBackAfterTheFrontEndedRestoresItsSoundAndEnd) {
  const std::string short_front = RecorderClip("pb_short.AVI", Generation::kTextStream, 45);
  const std::string long_rear = RecorderClip("pb_long.AVI", Generation::kTextStream, 150);
  OpenBoth(long_rear, short_front);
  // The front's end mutes the sound right after setting its end flag.
  ASSERT_TRUE(
      WaitFor([] { return engine().eof[0].load() == 1 && engine().volume.load() == 0; }, 5.0));
  EXPECT_EQ(engine().eof[1].load(), 0);
  player_seek_to_fraction(front(), 0.0);
  player_seek_to_us(rear(), 0);
  ASSERT_TRUE(WaitFor([&] { return front()->seek_pending.load() == 0; }, 2.0));
  EXPECT_EQ(engine().eof[0].load(), 0);
  EXPECT_EQ(engine().volume.load(), 50);
  const double sound_at = SoundTime(front());
  const int shown = front()->probes.pictures_presented.load();
  ASSERT_TRUE(WaitFor([&] { return front()->probes.pictures_presented.load() > shown + 15; }, 3.0));
  EXPECT_GT(get_audio_clock(front()), 0.2);
  EXPECT_NE(SoundTime(front()), sound_at);
}

// Pausing stops both channels' pictures at once, with pictures still in their queues.
TEST_F(PlaybackTest, PausingStopsThePictureAtOnce) {
  OpenBoth(RecorderClip("pb_pause.AVI", Generation::kHeaderAtoms, 150));
  ASSERT_TRUE(WaitFor([&] { return front()->probes.pictures_presented.load() > 20; }, 5.0));
  for (VideoState* p : players_) player_pause(p);
  SettleEventThread();
  const int shown[2] = {front()->probes.pictures_presented.load(),
                        rear()->probes.pictures_presented.load()};
  SDL_Delay(400);
  for (int ch = 0; ch < 2; ch++)
    EXPECT_EQ(players_[ch]->probes.pictures_presented.load(), shown[ch]) << ch;
  for (VideoState* p : players_) player_resume(p);
  ASSERT_TRUE(
      WaitFor([&] { return front()->probes.pictures_presented.load() > shown[0] + 5; }, 2.0));
}

// A speed that needs more decoder threads gets them at a key picture and gives them back at
// 1x; the old decoder's held pictures are shown first, so none is lost or shown twice.
// Pictures that go late at 1x double the threads.
TEST_F(PlaybackTest, DecoderThreadsFollowTheSpeedAndLatenessWithoutLosingAPicture) {
  if (SDL_GetCPUCount() < 2) GTEST_SKIP() << "one processor: every speed decodes on one thread";
  EngineShared& e = engine();
  struct RateGuard {
    double kept = engine().decode_thread_pixel_rate.load();
    ~RateGuard() { engine().decode_thread_pixel_rate.store(kept); }
  } guard;
  constexpr int kFps = 30;
  // 1x needs two thirds of a thread's share, 4x more than two shares.
  e.decode_thread_pixel_rate.store(64.0 * 48 * kFps * 1.5);
  // At 1x: one thread, doubled for each time pictures went late on a loaded machine.
  const auto at_1x = [](const VideoState* p) {
    return std::min({1 << p->decode_boost.load(), 4, SDL_GetCPUCount()});
  };
  const auto both = [&](auto pred) { return pred(front()) && pred(rear()); };
  const std::string clip = RecorderClip("pb_threads.AVI", Generation::kTextStream, 900);
  OpenBoth(clip);
  ASSERT_TRUE(WaitFor([&] { return front()->probes.pictures_presented.load() > 20; }, 5.0));
  for (VideoState* p : players_) EXPECT_EQ(p->probes.decode_threads.load(), at_1x(p));

  for (VideoState* p : players_) player_set_speed(p, 4, 1);
  ASSERT_TRUE(WaitFor(
      [&] { return both([&](VideoState* p) { return p->probes.decode_threads.load() > 1; }); },
      3.0));
  const int fast_shown = front()->probes.pictures_presented.load();
  ASSERT_TRUE(
      WaitFor([&] { return front()->probes.pictures_presented.load() > fast_shown + 30; }, 3.0));
  for (VideoState* p : players_) player_set_speed(p, 1, 1);
  ASSERT_TRUE(WaitFor(
      [&] {
        return both([&](VideoState* p) { return p->probes.decode_threads.load() == at_1x(p); });
      },
      3.0));
  int rebuilds[2];
  for (int ch = 0; ch < 2; ch++) rebuilds[ch] = players_[ch]->probes.decoder_rebuilds.load();

  // Late pictures at 1x, as the display step counts them (unless a slow run has already
  // taken every thread there is).
  const int boost = front()->decode_boost.load();
  const int late = front()->probes.decode_threads.load() < std::min(4, SDL_GetCPUCount()) ? 3 : 0;
  if (late > 0) {
    front()->probes.pictures_dropped.fetch_add(late);
    ASSERT_TRUE(WaitFor([&] { return front()->decode_boost.load() > boost; }, 3.0));
    ASSERT_TRUE(
        WaitFor([&] { return front()->probes.decode_threads.load() == at_1x(front()); }, 3.0));
    EXPECT_GT(front()->probes.decode_threads.load(), 1 << boost);
  }
  const int shown = front()->probes.pictures_presented.load();
  ASSERT_TRUE(WaitFor([&] { return front()->probes.pictures_presented.load() > shown + 10; }, 3.0));
  ASSERT_FALSE(ClipEnded());
  // Pictures dropped as late, and any left out at 4x on a loaded machine.
  int dropped[2];
  for (int ch = 0; ch < 2; ch++)
    dropped[ch] = players_[ch]->probes.pictures_dropped.load() +
                  players_[ch]->probes.pictures_skipped.load() +
                  players_[ch]->probes.non_reference_skipped.load();
  dropped[0] -= late;
  CloseBoth();
  for (int ch = 0; ch < 2; ch++) {
    SCOPED_TRACE(ch == 0 ? "front" : "rear");
    EXPECT_GE(rebuilds[ch], 2);
    // Every picture between the first and the last shown one was shown once, or dropped or
    // left out and counted.
    int missing = 0;
    for (std::size_t i = 1; i < logs_[ch].size(); i++) {
      const long step = std::lround((logs_[ch][i].pts - logs_[ch][i - 1].pts) * kFps);
      ASSERT_GE(step, 1) << "picture " << i << " at " << logs_[ch][i].pts << " s";
      missing += static_cast<int>(step - 1);
    }
    EXPECT_LE(missing, dropped[ch]);
  }
}

// Frame threads follow the pixel rate the speed asks for, one per share a thread is given.
TEST(DecodeThreadsTest, FollowThePixelRateTheSpeedAsksFor) {
  struct Case {
    int width, height;
    double fps, speed;
    int cpus, expected;
  };
  const Case cases[] = {
      {1920, 1080, 30, 1, 8, 1},  {1920, 1080, 30, 4, 8, 1}, {1920, 1080, 60, 4, 8, 2},
      {2560, 1440, 30, 1, 8, 1},  {2560, 1440, 30, 2, 8, 1}, {2560, 1440, 30, 4, 8, 2},
      {3840, 2160, 30, 1, 8, 2},  {3840, 2160, 30, 2, 8, 2}, {3840, 2160, 30, 4, 8, 4},
      {3840, 2160, 30, 4, 2, 2},  {3840, 2160, 30, 4, 1, 1}, {3840, 2160, 30, 0.25, 8, 2},
      {2560, 1440, 0, 4, 8, 2},    // no rate in the file: 30 assumed
      {2560, 1440, 1e6, 4, 8, 2},  // a nonsense rate too
  };
  for (const Case& c : cases)
    EXPECT_EQ(video_decode_threads(c.width, c.height, c.fps, c.speed, c.cpus, 260e6), c.expected)
        << c.width << "x" << c.height << " at " << c.fps << " fps, speed " << c.speed << ", "
        << c.cpus << " processors";
}

// A front whose decoder cannot keep up (a test hook makes every picture take longer): at
// normal speed it only drops late pictures; above it leaves pictures out and its shown
// pictures keep up with the clock, while the rear goes on in step. After a seek back and
// after a speed change the clock starts again from the new place and speed, and back at
// normal speed nothing more is skipped.
TEST_F(PlaybackTest, AChannelThatCannotKeepUpSkipsAboveNormalSpeed) {
  OpenBoth(RecorderClip("pb_slow.AVI", Generation::kTextStream, 900));
  VideoState* f = front();
  ASSERT_TRUE(WaitFor([&] { return f->probes.pictures_presented.load() > 10; }, 5.0));
  // 50 ms a picture of 33 ms.
  f->probes.slow_decoding_s.store(0.05);
  ASSERT_TRUE(WaitFor([&] { return f->probes.pictures_dropped.load() > 5; }, 5.0));
  EXPECT_EQ(f->probes.pictures_skipped.load(), 0);
  EXPECT_EQ(f->probes.non_reference_skipped.load(), 0);

  // Above normal speed a third of the pictures could be decoded in time: 25 ms a picture
  // where 4x needs 8.3 ms. Each phase plays on until the front's pictures advanced so far
  // on the clip; without skipping that takes three times as long and they fall behind.
  f->probes.slow_decoding_s.store(0.025);
  struct Phase {
    const char* what;
    double from, to, speed;
  };
  std::vector<Phase> phases;
  auto play_until = [&](const char* what, int speed, double clip_at) {
    const double from = engine_now_s();
    const bool reached = WaitFor([&] { return f->last_shown_pts.load() >= clip_at; }, 12.0);
    phases.push_back({what, from + 0.3, engine_now_s(), static_cast<double>(speed)});
    return reached;
  };
  for (VideoState* p : players_) player_set_speed(p, 4, 1);
  ASSERT_TRUE(play_until("4x", 4, f->last_shown_pts.load() + 8.0));
  const int skipped_at_4x = f->probes.pictures_skipped.load();
  EXPECT_GT(skipped_at_4x, 0);

  // Back to 3 s, behind where the clock had got to.
  for (VideoState* p : players_) player_seek_to_us(p, 3000000);
  ASSERT_TRUE(WaitForPictureAfterSeek(f));
  const double landed = f->last_shown_pts.load();
  EXPECT_GE(landed, 3.0 - 1.05);
  EXPECT_LE(landed, 3.0 + 0.5);
  ASSERT_TRUE(play_until("4x after the seek", 4, landed + 8.0));
  EXPECT_GT(f->probes.pictures_skipped.load(), skipped_at_4x);

  // 2x needs 16.7 ms a picture: still too slow.
  for (VideoState* p : players_) player_set_speed(p, 2, 1);
  const int skipped_at_2x = f->probes.pictures_skipped.load();
  ASSERT_TRUE(play_until("2x", 2, f->last_shown_pts.load() + 5.0));
  EXPECT_GT(f->probes.pictures_skipped.load(), skipped_at_2x);

  for (VideoState* p : players_) player_set_speed(p, 1, 1);
  const int shown = f->probes.pictures_presented.load();
  ASSERT_TRUE(WaitFor([&] { return f->probes.pictures_presented.load() > shown + 5; }, 3.0));
  const int skipped_at_1x = f->probes.pictures_skipped.load();
  const int non_ref_at_1x = f->probes.non_reference_skipped.load();
  ASSERT_TRUE(WaitFor([&] { return f->probes.pictures_presented.load() > shown + 30; }, 5.0));
  EXPECT_EQ(f->probes.pictures_skipped.load(), skipped_at_1x);
  EXPECT_EQ(f->probes.non_reference_skipped.load(), non_ref_at_1x);
  EXPECT_EQ(rear()->probes.non_reference_skipped.load(), 0);  // no such pictures here
  CloseBoth();

  for (const Phase& ph : phases) {
    for (int ch = 0; ch < 2; ch++) {
      SCOPED_TRACE(std::string(ph.what) + (ch == 0 ? ", front" : ", rear"));
      const Lag lag = LagSpread(ch, ph.from, ph.to, ph.speed);
      EXPECT_GT(lag.pictures, 10);
      EXPECT_LT(lag.spread, 2.5);
    }
  }
}

// With B pictures (references to none) the slow decoder skips those first: at 4x the
// reference pictures alone can be decoded in time, so nothing else is left out, and every
// picture missing on screen is accounted for.
TEST_F(PlaybackTest, ASlowDecoderSkipsNonReferencePicturesFirst) {
  MediaSpec spec;
  spec.container = "mp4";
  spec.seconds = 20;
  spec.b_frames = 2;
  const std::string clip = EngineTest::Media("pb_bframes.mp4", spec);
  const std::set<long> b = BPictures(clip, spec.fps);
  ASSERT_GT(b.size(), 300u);
  players_[0] = Open(clip, 0);
  ASSERT_NE(front(), nullptr);
  VideoState* f = front();
  ASSERT_TRUE(WaitFor([&] { return f->probes.pictures_presented.load() > 10; }, 5.0));
  // 12 ms a picture where 4x needs 8.3 ms; the references alone (a third) need 2.8 ms.
  f->probes.slow_decoding_s.store(0.012);
  player_set_speed(f, 4, 1);
  const double start = f->last_shown_pts.load();
  ASSERT_TRUE(WaitFor([&] { return f->last_shown_pts.load() >= start + 12.0; }, 10.0));
  const int non_ref = f->probes.non_reference_skipped.load();
  const int left_out = f->probes.pictures_skipped.load();
  const int dropped = f->probes.pictures_dropped.load();
  player_close(players_[0]);
  players_[0] = nullptr;

  EXPECT_GT(non_ref, 40);
  // A stall of the machine may still leave a few pictures out before a key picture.
  EXPECT_LT(left_out * 5, non_ref);
  std::set<long> shown;
  for (const auto& r : logs_[0]) shown.insert(std::lround(r.pts * spec.fps));
  ASSERT_FALSE(shown.empty());
  int missing_b = 0, missing_ref = 0;
  for (long n = *shown.begin(); n <= *shown.rbegin(); n++) {
    if (shown.count(n)) continue;
    (b.count(n) ? missing_b : missing_ref)++;
  }
  // Only left-out and dropped pictures can be references; the decoder's own skips are
  // counted one for one (up to the pictures still inside the decoder at the close).
  EXPECT_LE(missing_ref, left_out + dropped);
  EXPECT_GE(missing_b + missing_ref + 8, non_ref + left_out + dropped);
  EXPECT_LE(missing_b + missing_ref, non_ref + left_out + dropped + 8);
}

// How far the clock that leads a channel is past a picture: the front's own sound at
// normal speed, the front's published sound for the paced rear, nothing otherwise.
TEST(LatenessTest, FollowsTheClockThatLeadsTheChannel) {
  EngineShared& e = engine();
  struct Case {
    const char* what;
    int channel;
    bool audio;
    double speed;
    int steps;
    double clock_ahead;  // clock minus the picture's time
    double clock_age;    // rear: seconds since the front published its clock
    int front_eof;
    double expected;
  };
  const Case cases[] = {
      {"front behind its sound", 0, true, 1.0, 100, 0.2, 0, 0, 0.2},
      {"front ahead of its sound", 0, true, 1.0, 100, -0.05, 0, 0, -0.05},
      {"front right after a seek", 0, true, 1.0, 10, 0.2, 0, 0, 0},
      {"front sound from another place", 0, true, 1.0, 100, 40.0, 0, 0, 0},
      {"front at double speed", 0, true, 2.0, 100, 0.2, 0, 0, 0},
      {"front without sound", 0, false, 1.0, 100, 0.2, 0, 0, 0},
      {"paced rear behind the front", 1, false, 1.0, 100, 0.2, 0.01, 0, 0.2},
      {"rear not yet paced", 1, false, 1.0, 60, 0.2, 0.01, 0, 0},
      {"rear with a stale front clock", 1, false, 1.0, 100, 0.2, 2.0, 0, 0},
      {"rear after the front's end", 1, false, 1.0, 100, 0.2, 0.01, 1, 0},
      {"rear at half speed", 1, false, 0.5, 100, 0.2, 0.01, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VideoState is;
    is.channel = c.channel;
    is.audio_index.store(c.audio ? 1 : -1);
    is.speed.store(c.speed);
    is.frames_since_seek.store(c.steps);
    const double pts = 12.0;
    const double now = engine_now_s();
    is.audio_clock.offset.store(pts + c.clock_ahead - now);
    e.eof[0].store(c.front_eof);
    e.rear_offset.store(c.channel == 1 ? 1.5 : 0);
    // The front's clock is on the common time line: rear time + offset.
    e.clip_clock_offset.store(pts + 1.5 + c.clock_ahead - now);
    e.clip_clock_at.store(now - c.clock_age);
    EXPECT_NEAR(clock_lateness(&is, pts), c.expected, 0.01);
  }
  e.eof[0].store(1);
  e.rear_offset.store(0);
  e.clip_clock_at.store(0);
}

}  // namespace
}  // namespace kavrin::test
