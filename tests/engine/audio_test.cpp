// Audio negotiation and the samples that reach the device (SDL's disk driver).
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>

#include "engine/player_internal.h"
#include "tests/engine/engine_fixture.h"

namespace kavrin::test {
namespace {

// Checks which channel layout is asked of the audio device and which samples then arrive there.
// The layout tests call audio_wanted_layout directly. The AudioTest cases go the whole way: they
// point SDL's disk driver at a raw file, play a generated tone, close the player and only then
// measure the peaks in the file. The environment, the engine volume and the audio driver are
// shared by the whole process, so a test sets what it depends on before it opens a clip.
TEST(AudioLayoutTest, WantedChannelCounts) {
  struct Case {
    const char* env;
    int source_channels;
    int wanted;
  };
  // Without the variable an odd count drops to the next even one (3 to 2, 5 to 4, 7 to 6), mono
  // stays mono, and 8 is cut to 6. A number in the variable wins over the source, while "junk" and
  // "0" count as not set: 5 channels with "0" still give 4.
  const Case cases[] = {
      {nullptr, 1, 1}, {nullptr, 2, 2}, {nullptr, 3, 2}, {nullptr, 4, 4},
      {nullptr, 5, 4}, {nullptr, 6, 6}, {nullptr, 7, 6}, {nullptr, 8, 6},
      {"2", 6, 2},     {"1", 2, 1},     {"junk", 6, 6},  {"0", 5, 4},
  };
  for (const Case& c : cases) {
    AVChannelLayout src = default_layout(c.source_channels);
    AVChannelLayout w = audio_wanted_layout(c.env, src, c.source_channels);
    EXPECT_EQ(w.nb_channels, c.wanted) << (c.env ? c.env : "-") << " " << c.source_channels;
    av_channel_layout_uninit(&w);
    av_channel_layout_uninit(&src);
  }
}

TEST(AudioLayoutTest, StereoDownmixBitsAreDropped) {
  AVChannelLayout src{};
  av_channel_layout_from_mask(&src, AV_CH_LAYOUT_STEREO_DOWNMIX);  // the two downmix bits
  AVChannelLayout w = audio_wanted_layout(nullptr, src, 2);
  // Nothing is left of a pure downmix pair, so the default stereo layout is not used either.
  EXPECT_EQ(w.nb_channels, 0);
  av_channel_layout_uninit(&w);
  AVChannelLayout mixed{};
  // Three bits are set here, left, right and one downmix bit, which is why 3 is passed as the
  // channel count; dropping the downmix bit leaves plain stereo.
  av_channel_layout_from_mask(&mixed, AV_CH_LAYOUT_STEREO | AV_CH_STEREO_LEFT);
  w = audio_wanted_layout(nullptr, mixed, 3);
  EXPECT_EQ(w.nb_channels, 2);
  EXPECT_EQ(w.u.mask, static_cast<std::uint64_t>(AV_CH_LAYOUT_STEREO));
  av_channel_layout_uninit(&w);
}

class AudioTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The test's name is part of the file name, so tests do not read each other's samples.
    disk_ = TempDir() + "/disk_audio_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
    std::remove(disk_.c_str());
    UseAudioDriver("disk", disk_);
  }
  // The variable is unset here and not at the end of a test, because a failed ASSERT leaves the
  // test body early while TearDown still runs.
  void TearDown() override {
    unsetenv("SDL_AUDIO_CHANNELS");
    UseAudioDriver("dummy");
    EngineTest::TearDown();
  }
  // Splits at the last slash, so "/a/b.avi" is opened as directory "/a" and file "b.avi". The path
  // must contain a slash.
  VideoState* OpenFront(const std::string& path) {
    return player_open(path.substr(0, path.rfind('/')), path.substr(path.rfind('/') + 1), 0, 0, -1,
                       -1);
  }
  // All three parameters go into the name, so clips that differ in one of them do not share a
  // file.
  static std::string Clip(int channels, double seconds = 1.0, int rate = 48000) {
    MediaSpec s;
    s.audio_channels = channels;
    s.seconds = seconds;
    s.audio_rate = rate;
    return Media("tone_" + std::to_string(channels) + "ch_" + std::to_string(seconds) + "s_" +
                     std::to_string(rate) + ".avi",
                 s);
  }
  // Peak of the samples that reached the device.
  static int Peak(const std::vector<std::int16_t>& s) {
    int p = 0;
    for (auto v : s) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
  }
  std::string disk_;
};

TEST_F(AudioTest, DeviceChannelsFollowTheSource) {
  struct Case {
    int source;
    const char* env;
    int device;
    bool resampler;
  };
  const Case cases[] = {
      {1, nullptr, 1, false}, {2, nullptr, 2, false}, {3, nullptr, 2, true}, {5, nullptr, 4, true},
      {6, nullptr, 6, false}, {7, nullptr, 6, true},  {8, nullptr, 6, true}, {6, "2", 2, true},
  };
  for (const Case& c : cases) {
    if (c.env)
      setenv("SDL_AUDIO_CHANNELS", c.env, 1);
    else
      unsetenv("SDL_AUDIO_CHANNELS");
    // Without this the peak could come from the samples of the case before.
    std::remove(disk_.c_str());
    VideoState* is = OpenFront(Clip(c.source, 0.5));
    ASSERT_NE(is, nullptr);
    ASSERT_TRUE(WaitFor([&] { return is->audio_index.load() >= 0; }, 5.0)) << c.source;
    DrainPictures(is, 10, 3.0, true);
    EXPECT_EQ(is->dev_channels, c.device) << c.source;
    // A resampler is expected exactly where the device count differs from the source, as with 3 to
    // 2 or 6 forced to 2.
    EXPECT_EQ(is->resampler != nullptr, c.resampler) << c.source;
    player_close(is);
    auto samples = ReadSamples(disk_);
    EXPECT_GT(Peak(samples), 1000) << "no sound reached the device for " << c.source;
  }
}

TEST_F(AudioTest, VolumeScalesTheMixedSamples) {
  struct Case {
    int volume;
    double expected_peak;  // the tone is at half of full scale
  };
  // 128 is full volume and leaves the tone's peak at 16383; 64 halves it to 8191.
  const Case cases[] = {{128, 16383}, {64, 8191}, {0, 0}};
  for (const Case& c : cases) {
    std::remove(disk_.c_str());
    engine().volume.store(c.volume);
    VideoState* is = OpenFront(Clip(2, 1.0));
    ASSERT_NE(is, nullptr);
    DrainPictures(is, 15, 3.0, true);  // half of the clip, well before the near-end mute
    player_close(is);
    EXPECT_NEAR(Peak(ReadSamples(disk_)), c.expected_peak, 60) << c.volume;
  }
}

TEST_F(AudioTest, NoSoundAndNoAudioConsumedAwayFromNormalSpeed) {
  VideoState* is = OpenFront(Clip(2, 2.0));
  ASSERT_NE(is, nullptr);
  is->speed.store(2.0);
  // Waits until the audio stream is open, so that the zero checked below means skipped audio and
  // not a stream that was never there.
  ASSERT_TRUE(WaitFor([&] { return is->audio_index.load() >= 0; }, 5.0));
  auto pics = DrainPictures(is, 1000, 10.0);
  // At speed 2 the clip still ends, through the video queue and 0.99 of the duration.
  EXPECT_TRUE(WaitFor([] { return engine().ended[0].load() == 1; }, 5.0));
  EXPECT_EQ(pics.size(), 60u);
  EXPECT_DOUBLE_EQ(is->audio_decoded_time, 0.0);  // nothing was decoded
  player_close(is);
  EXPECT_EQ(Peak(ReadSamples(disk_)), 0);
}

TEST_F(AudioTest, LastThreePercentOfTheClipIsMuted) {
  engine().volume.store(128);
  VideoState* is = OpenFront(Clip(1, 3.0));
  ASSERT_NE(is, nullptr);
  DrainPictures(is, 1000, 10.0, true);
  WaitFor([] { return engine().ended[0].load() == 1; }, 3.0);
  player_close(is);
  auto s = ReadSamples(disk_);
  // 10 ms windows; the first loud window marks where the clip's sound started.
  const int win = 480;
  std::vector<int> loud;
  for (size_t i = 0; i + win <= s.size(); i += win) {
    int p = 0;
    for (size_t j = i; j < i + win; j++) p = std::max(p, std::abs(static_cast<int>(s[j])));
    loud.push_back(p > 1000);
  }
  // The -1 stays if no window is loud, and the ASSERT below then stops the test before the length
  // is worked out.
  int first = -1, last = -1, count = 0;
  for (size_t i = 0; i < loud.size(); i++)
    if (loud[i]) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      count++;
    }
  ASSERT_GE(first, 0);
  // Sound for most of the clip, but it stops before the last 3 % (3 s × 0.97 = 2.91 s).
  const double heard = (last - first + 1) * 0.01;
  EXPECT_GT(heard, 2.3);
  EXPECT_LT(heard, 2.93);
}

}  // namespace
}  // namespace kavrin::test
