// Display timing, player control, two-channel coordination and renderer recovery, with
// the display step running on the engine event thread and recording renderers.
#include <gmock/gmock.h>

#include <mutex>
#include <thread>

#include "engine/coordination.h"
#include "engine/engine_events.h"
#include "engine/player_internal.h"
#include "tests/engine/engine_fixture.h"

namespace kavrin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the engine with renderers that record their calls, and checks timing, seeking, pacing, zoom
// and recovery from a lost device. ControlTest starts the engine once for its whole suite; its
// tests open generated clips, wait with a time limit for counters to move, and close their
// players. Renderers, message list and creation count outlive a single test, so checks compare
// against a value read beforehand. Some tests skip playback and call one function on a bare
// VideoState or on plain numbers.
std::mutex g_messages_mutex;
std::vector<std::uint32_t> g_messages;
// Takes the place of the real message post: only the message number is kept. The lock lets the
// engine post from another thread while a test counts.
bool RecordMessage(WindowHandle, std::uint32_t message, WPARAM_, LPARAM_) {
  std::lock_guard<std::mutex> lk(g_messages_mutex);
  g_messages.push_back(message);
  return true;
}
int MessagesOf(std::uint32_t m) {
  std::lock_guard<std::mutex> lk(g_messages_mutex);
  return static_cast<int>(std::count(g_messages.begin(), g_messages.end(), m));
}

// Renderers the engine makes; `fail_at` fails Initialize of that creation (1-based).
struct Factory {
  std::atomic<int> made{0};
  std::atomic<int> fail_at{0};
  bool fail_yuy2_surfaces = false;
  std::unique_ptr<IRenderable> Make() {
    auto r = std::make_unique<RecordingRenderer>();
    // Counting starts at 1, so a fail_at of 0 fails nothing. The count is never reset, so a
    // fail_at that was reached once cannot match again.
    const int n = ++made;
    r->fail_initialize = n == fail_at.load();
    r->fail_yuy2 = fail_yuy2_surfaces;
    return r;
  }
} g_factory;

// The cast holds because the engine's renderers come from g_factory, which makes nothing but
// RecordingRenderer. A null pointer stays null.
RecordingRenderer* Rec(IRenderable* r) { return static_cast<RecordingRenderer*>(r); }

class ControlTest : public ::testing::Test {
 protected:
  // The factory, the surface size and the message hook are set before player_engine_init, so that
  // no renderer of another type can get into the engine; Rec depends on that.
  static void SetUpTestSuite() {
    EngineShared& e = engine();
    e.renderer_factory = [] { return g_factory.Make(); };
    e.video_width = 64;
    e.video_height = 32;
    e.desktop_bits = 32;
    e.view_window.store(7);
    e.post_message.store(RecordMessage);
    player_set_reset_timing({2, 10, 40, 20});
    ASSERT_EQ(player_engine_init(0, 0), 1);
    player_set_pane_size(0, 320, 180);
    player_set_pane_size(1, 320, 180);
  }
  static void TearDownTestSuite() { player_engine_shutdown(); }
  // Puts back the shared state that an earlier test may have changed. With eof at 1 a channel does
  // not hold back the other one, so a test can play the front alone.
  void SetUp() override {
    EngineShared& e = engine();
    for (int ch = 0; ch < 2; ch++) {
      e.eof[ch].store(1);
      e.ended[ch].store(0);
    }
    e.rear_offset.store(0);
    e.volume.store(50);
  }
  static std::string Clip(const std::string& name, double seconds, int videos = 2, int audio = 2) {
    MediaSpec s;
    s.seconds = seconds;
    s.video_streams = videos;
    s.audio_channels = audio;
    return EngineTest::Media(name, s);
  }
  // Without a stream number the front takes stream 0 and the rear stream 2, its picture in a
  // two-camera clip. A clip with a single video stream needs an explicit 0 for the rear. The
  // result is null if player_open fails.
  static VideoState* Open(const std::string& path, int channel, int stream = -1) {
    VideoState* is = player_open(path.substr(0, path.rfind('/')), path.substr(path.rfind('/') + 1),
                                 channel == 1 ? 1 : 0, channel,
                                 stream < 0 ? (channel == 1 ? 2 : 0) : stream, -1);
    if (is) is->display_enabled.store(1);
    return is;
  }
  static RecordingRenderer* Primary(int ch) { return Rec(engine().renderer[ch].get()); }
  static RecordingRenderer* Secondary(int ch) { return Rec(engine().secondary_renderer[ch].get()); }
};

TEST_F(ControlTest, PicturesArePresentedAtTheirPace) {
  const std::string clip = Clip("ctl_two_cam.avi", 2.0);
  VideoState* rear = Open(clip, 1);
  VideoState* front = Open(clip, 0);
  const int p0 = Primary(0)->presents.load(), p1 = Primary(1)->presents.load();
  const double t0 = engine_now_s();
  ASSERT_TRUE(WaitFor(
      [&] { return player_get_fraction(front) < 0 && player_get_fraction(rear) < 0; }, 6.0));
  const double took = engine_now_s() - t0;
  EXPECT_GT(took, 1.7);  // real time, not as fast as possible
  for (VideoState* p : {front, rear})
    EXPECT_GE(p->probes.pictures_presented.load(), 57) << p->channel;
  EXPECT_GE(Primary(0)->presents.load() - p0, 57);
  EXPECT_GE(Primary(1)->presents.load() - p1, 57);
  EXPECT_EQ(player_get_position_seconds(front), -1);
  player_close(rear);
  player_close(front);
}

TEST_F(ControlTest, RearEndingFirstNoLongerHoldsTheFront) {
  const std::string front_clip = Clip("ctl_two_cam.avi", 2.0);
  const std::string rear_clip = Clip("ctl_rear_1s.avi", 1.0, 1, 0);
  VideoState* rear = Open(rear_clip, 1, 0);
  VideoState* front = Open(front_clip, 0);
  const double t0 = engine_now_s();
  ASSERT_TRUE(WaitFor([] { return engine().eof[1].load() == 1; }, 3.0));
  EXPECT_EQ(engine().ended[0].load(), 0);
  ASSERT_TRUE(WaitFor([&] { return player_get_fraction(front) < 0; }, 4.0));
  EXPECT_LT(engine_now_s() - t0, 2.8);  // the front ran on at its own pace
  EXPECT_GE(front->probes.pictures_presented.load(), 57);
  EXPECT_GE(rear->probes.pictures_presented.load(), 27);
  // The rear's end event is served by the event thread, after or before the front's.
  EXPECT_TRUE(WaitFor([] { return engine().ended[1].load() == 1; }, 2.0));
  player_close(front);
  player_close(rear);
}

TEST_F(ControlTest, ResumeRestartsTheDueTimeFromTheResume) {
  VideoState* front = Open(Clip("ctl_two_cam.avi", 2.0), 0);
  ASSERT_TRUE(WaitFor([&] { return front->probes.pictures_presented.load() > 5; }, 3.0));
  player_pause(front);
  SDL_Delay(300);
  const int shown = front->probes.pictures_presented.load();
  const double resumed_at = engine_now_s();
  player_resume(front);
  ASSERT_TRUE(WaitFor([&] { return front->paused.load() == 0; }, 1.0));
  EXPECT_GE(front->due_time.load(), resumed_at - 0.001);
  EXPECT_LT(front->due_time.load(), resumed_at + 0.1);
  // Not a burst of catch-up pictures for the paused time: about one per frame.
  SDL_Delay(200);
  EXPECT_LE(front->probes.pictures_presented.load() - shown, 9);
  player_close(front);
}

// A player that stands paused lets its sound device go (SDL would go on calling for
// silence) and its sound clock stands; going on opens the device again and the sound and
// pictures go on.
TEST_F(ControlTest, APausedPlayerClosesItsSoundDeviceAndResumeOpensItAgain) {
  EngineShared& e = engine();
  VideoState* front = Open(Clip("ctl_two_cam_4s.avi", 4.0), 0);
  ASSERT_TRUE(WaitFor([&] { return front->probes.pictures_presented.load() > 5; }, 3.0));
  ASSERT_NE(e.audio_device.load(), 0u);
  for (bool by_toggle : {false, true}) {
    if (by_toggle)
      player_toggle_pause(front);
    else
      player_pause(front);
    ASSERT_TRUE(WaitFor([&] { return e.audio_device.load() == 0; }, 3.0)) << by_toggle;
    EXPECT_EQ(front->audio_suspended.load(), 1);
    const double stood = get_audio_clock(front);
    const std::int64_t called = front->device_call_time.load();
    SDL_Delay(300);
    EXPECT_EQ(front->device_call_time.load(), called) << "the closed device still calls";
    EXPECT_DOUBLE_EQ(get_audio_clock(front), stood);
    const int shown = front->probes.pictures_presented.load();
    if (by_toggle)
      player_toggle_pause(front);
    else
      player_resume(front);
    ASSERT_TRUE(WaitFor([&] { return e.audio_device.load() != 0; }, 1.0)) << by_toggle;
    EXPECT_EQ(front->audio_suspended.load(), 0);
    ASSERT_TRUE(WaitFor([&] { return front->device_call_time.load() != called; }, 2.0));
    ASSERT_TRUE(WaitFor([&] { return front->probes.pictures_presented.load() > shown + 3; }, 2.0));
  }
  // A short pause (a step, a quick pause and play) keeps the device.
  const SDL_AudioDeviceID dev = e.audio_device.load();
  player_pause(front);
  SDL_Delay(300);
  player_resume(front);
  ASSERT_TRUE(WaitFor([&] { return front->paused.load() == 0; }, 1.0));
  EXPECT_EQ(e.audio_device.load(), dev);
  player_close(front);
  EXPECT_EQ(e.audio_device.load(), 0u);
}

TEST_F(ControlTest, StepShowsExactlyOnePictureAndLeavesThePlayerPaused) {
  VideoState* front = Open(Clip("ctl_two_cam.avi", 2.0), 0);
  ASSERT_TRUE(WaitFor([&] { return front->probes.pictures_presented.load() > 3; }, 3.0));
  for (bool paused_first : {true, false}) {
    if (paused_first) {
      player_pause(front);
      SDL_Delay(150);
    }
    const int before = front->probes.pictures_presented.load();
    player_step(front);
    ASSERT_TRUE(WaitFor(
        [&] {
          return front->paused.load() == 1 && front->probes.pictures_presented.load() > before;
        },
        2.0))
        << paused_first;
    SDL_Delay(200);
    // Playing, a picture may already wait in the queue; paused, exactly one is shown.
    EXPECT_LE(front->probes.pictures_presented.load() - before, paused_first ? 1 : 2)
        << paused_first;
    EXPECT_EQ(front->paused.load(), 1);
    player_resume(front);
    SDL_Delay(100);
  }
  player_close(front);
}

TEST_F(ControlTest, SeekTargetsOnTheCommonTimeLine) {
  // These are never opened; the seek functions get just the fields set below.
  VideoState front, rear;
  front.channel = 0;
  rear.channel = 1;
  front.has_demuxer.store(1);
  rear.has_demuxer.store(1);
  front.duration_us.store(60000000);
  rear.duration_us.store(60000000);
  engine().rear_offset.store(2.0);
  struct Case {
    VideoState* p;
    std::int64_t target_us;
    std::int64_t expected;
  };
  const Case by_time[] = {
      {&rear, 5000000, 3000000}, {&rear, 1500000, 0}, {&front, 1500000, 1500000}, {&front, -5, 0}};
  for (const Case& c : by_time) {
    // A seek still marked as pending would make the player refuse the next one.
    c.p->seek_pending.store(0);
    player_seek_to_us(c.p, c.target_us);
    // The rear's own time is the common time less the 2 s offset, so 5 s becomes 3 s. What falls
    // before the start becomes 0, as 1.5 s does for the rear and -5 for the front.
    EXPECT_EQ(c.p->seek_target_us.load(), c.expected) << c.p->channel << " " << c.target_us;
    EXPECT_EQ(c.p->seek_pending.load(), 1);
    EXPECT_EQ(c.p->frames_since_seek.load(), 0);
  }
  rear.seek_pending.store(0);
  player_seek_to_fraction(&rear, 0.5);
  // Half of 60 s is 30 s on the common line, less the offset 28 s. The 0.01 below is 0.6 s, which
  // lies before the rear's start and gives 0.
  EXPECT_EQ(rear.seek_target_us.load(), 28000000);
  rear.seek_pending.store(0);
  player_seek_to_fraction(&rear, 0.01);
  EXPECT_EQ(rear.seek_target_us.load(), 0);
  // A seek while one is pending is refused.
  player_seek_to_us(&rear, 9000000);
  // Had it been accepted, the target would be 7000000, 9 s less the offset.
  EXPECT_EQ(rear.seek_target_us.load(), 0);
  engine().rear_offset.store(0);
}

TEST_F(ControlTest, PositionAndFractionReportMinusOneOnceEnded) {
  VideoState is;
  is.has_demuxer.store(1);
  is.duration_us.store(10000000);
  is.next_pts.store(2.5);
  // Whole seconds are cut, not rounded: 2.5 gives 2. The fraction is 2.5 of 10 s.
  EXPECT_EQ(player_get_position_seconds(&is), 2);
  EXPECT_DOUBLE_EQ(player_get_fraction(&is), 0.25);
  // A negative time while the clip has not ended reads as the start, which keeps -1 free for
  // "ended" or "no clip".
  is.next_pts.store(-1);
  EXPECT_EQ(player_get_position_seconds(&is), 0);
  EXPECT_DOUBLE_EQ(player_get_fraction(&is), 0.0);
  engine().ended[0].store(1);
  EXPECT_EQ(player_get_position_seconds(&is), -1);
  EXPECT_DOUBLE_EQ(player_get_fraction(&is), -1.0);
  engine().ended[0].store(0);
  is.has_demuxer.store(0);
  EXPECT_DOUBLE_EQ(player_get_fraction(&is), -1.0);
  EXPECT_EQ(player_get_position_seconds(nullptr), -1);
  EXPECT_DOUBLE_EQ(player_get_fraction(nullptr), -1.0);
}

TEST_F(ControlTest, RedrawRequestsAtQuarterSpeedAreDeferredNotLost) {
  VideoState* front = Open(Clip("ctl_two_cam.avi", 2.0), 0);
  player_set_speed(front, 4, 0);
  EXPECT_DOUBLE_EQ(front->speed.load(), 0.25);
  ASSERT_TRUE(WaitFor([&] { return front->probes.pictures_presented.load() > 1; }, 3.0));
  // A request is deferred only when it comes right after a picture; on a busy machine this
  // thread may be late for one, so it tries again at the next picture.
  bool deferred = false;
  for (int attempt = 0; attempt < 20 && !deferred; ++attempt) {
    const int presented = front->probes.pictures_presented.load();
    ASSERT_TRUE(WaitFor([&] { return front->probes.pictures_presented.load() > presented; }, 2.0));
    const int redraws = Primary(0)->redraws.load();
    player_refresh(front, 0);
    if (front->redraw_pending.load() != 1) continue;  // came too late: redrawn at once
    deferred = true;
    EXPECT_EQ(Primary(0)->redraws.load(), redraws) << "a deferred request is not drawn at once";
    // The display step draws it before the next picture is due (~130 ms at 1/4 speed).
    EXPECT_TRUE(WaitFor([&] { return Primary(0)->redraws.load() > redraws; }, 2.0));
    EXPECT_EQ(front->redraw_pending.load(), 0);
  }
  EXPECT_TRUE(deferred) << "no request came right after a picture in 20 tries";
  player_close(front);
}

TEST_F(ControlTest, PacingHoldsTheChannelAheadOnlyWithBothAndAfterNinetySteps) {
  EngineShared& e = engine();
  VideoState front, rear;
  front.channel = 0;
  rear.channel = 1;
  struct Case {
    int steps_before;
    bool rear_exists;
    int rear_eof;
    double front_pts, rear_pts, rear_offset;
    bool front_waits;
  };
  const Case cases[] = {
      {90, true, 0, 5.0, 4.0, 0, false},    // first 91 steps are unpaced
      {91, true, 0, 5.0, 4.0, 0, true},     // front 1 s ahead
      {91, true, 0, 4.04, 4.0, 0, false},   // within 50 ms
      {91, false, 0, 5.0, 4.0, 0, false},   // no rear player
      {91, true, 1, 5.0, 4.0, 0, false},    // rear at its end no longer holds the front
      {91, true, 0, 5.0, 3.0, 2.0, false},  // rear 3 s + offset 2 s = front 5 s
  };
  for (const Case& c : cases) {
    // The pointers decide whether the other channel counts as present, so "no rear player" is a
    // null here.
    e.current_player[1].store(c.rear_exists ? &rear : nullptr);
    e.current_player[0].store(&front);
    e.eof[0].store(0);
    e.eof[1].store(c.rear_eof);
    e.rear_offset.store(c.rear_offset);
    rear.last_shown_pts.store(c.rear_pts);
    front.last_shown_pts.store(c.front_pts);
    // Published times are on the common line, which for the rear means its own time plus the
    // offset.
    e.shown_pts[1].store(c.rear_pts + c.rear_offset);
    // A value no case produces, so it shows afterwards whether the call published a time.
    e.shown_pts[0].store(-7);
    EXPECT_EQ(pacing_holds_back(&front, c.steps_before), c.front_waits)
        << c.steps_before << " " << c.rear_exists << " " << c.rear_eof << " " << c.front_pts;
    // Unpaced steps do not publish the channel's time either.
    EXPECT_DOUBLE_EQ(e.shown_pts[0].load(), c.steps_before > 90 ? c.front_pts : -7);
  }
  // The rear waits for the front the same way.
  e.eof[0].store(0);
  e.eof[1].store(0);
  e.rear_offset.store(0);
  e.shown_pts[0].store(1.0);
  rear.last_shown_pts.store(2.0);
  // The rear is at 2 s and the front at 1 s, the mirror image of the second case.
  EXPECT_TRUE(pacing_holds_back(&rear, 91));
  EXPECT_DOUBLE_EQ(e.shown_pts[1].load(), 2.0);
  e.current_player[0].store(nullptr);
  // The front's last time is still published, but without a player it holds nobody.
  EXPECT_FALSE(pacing_holds_back(&rear, 91));
  // front and rear are locals, so the engine must not keep pointers to them once the test returns.
  e.current_player[1].store(nullptr);
  e.eof[0].store(1);
  e.eof[1].store(1);
}

TEST(PaneRectTest, DragDirectionDoesNotMatterAndCornersAreEven) {
  struct Case {
    int x1, y1, x2, y2;
    SourceRect expected;
  };
  // Pane 320x180 over a 1920x1080 surface: factor 6.
  const Case cases[] = {
      {10, 20, 110, 70, {60, 120, 660, 420}},
      {110, 70, 10, 20, {60, 120, 660, 420}},  // dragged from bottom-right to top-left
      {110, 20, 10, 70, {60, 120, 660, 420}},
      {0, 0, 320, 180, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    // Each coordinate is multiplied by surface size over pane size, here 6, so (110,70) becomes
    // (660,420). Left and top are the smaller values whichever corner the drag began at.
    SourceRect r = map_pane_rect(c.x1, c.y1, c.x2, c.y2, 320, 180, 1920, 1080);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  // Positive odd values move up to the next even one.
  SourceRect r = map_pane_rect(1, 1, 33, 33, 100, 100, 101, 101);
  EXPECT_EQ(r.left, 2);  // 101·1/100 = 1 → 2
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 34);  // 101·33/100 = 33 → 34
  EXPECT_EQ(r.bottom, 34);
  // Scaling with a pane size of 0 would divide by zero; the edge comes back as 0 instead.
  EXPECT_EQ(map_pane_rect(1, 1, 2, 2, 0, 0, 100, 100).right, 0);  // no pane size yet
}

// A picture kept in its shape fills part of the pane: a drag maps through that part, and the
// bars beside it count as the picture's edge.
TEST(PaneRectTest, DragOverAKeptPictureMapsThroughItsArea) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    PaneArea area;
    SourceRect expected;
  };
  // Pane 320x180 over a 1920x1080 surface; a 4:3 picture fills 240x180 of it from x 40.
  const PaneArea kept{40, 0, 240, 180};
  const Case cases[] = {
      {"whole pane without an area", 0, 0, 320, 180, {}, {0, 0, 1920, 1080}},
      {"filling area as the pane", 10, 20, 110, 70, {0, 0, 320, 180}, {60, 120, 660, 420}},
      {"inside the kept picture", 40, 0, 160, 90, kept, {0, 0, 960, 540}},
      {"started in the left bar", 0, 0, 160, 90, kept, {0, 0, 960, 540}},
      {"ended in the right bar", 160, 90, 320, 180, kept, {960, 540, 1920, 1080}},
      {"dragged backwards", 280, 180, 160, 90, kept, {960, 540, 1920, 1080}},
      // Bars above and below a wide picture: 320x90 from y 45.
      {"wide picture", 0, 45, 160, 90, {0, 45, 320, 90}, {0, 0, 960, 540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceRect r = map_picture_rect(c.x1, c.y1, c.x2, c.y2, c.area, 320, 180, 1920, 1080);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

TEST_F(ControlTest, ZoomShowsTheRectangleInTheOtherPaneAndSelectionIsOverlayOne) {
  VideoState* front = Open(Clip("ctl_two_cam.avi", 2.0), 0);
  ASSERT_TRUE(WaitFor([&] { return front->probes.pictures_presented.load() > 1; }, 3.0));
  // Pane 320x180 over the 64x32 test surface: (110,70)-(10,20) → (22,12)-(2,3→4).
  player_draw_selection(front, 110, 70, 10, 20);
  EXPECT_THAT(Primary(0)->calls(), testing::Contains("rect 1 2,4,22,12"));
  player_set_zoom(1, front, 110, 70, 10, 20);
  EXPECT_EQ(front->zoom_on.load(), 1);
  const SourceRect r = Secondary(0)->GetSourceRect();
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right, 22);
  EXPECT_EQ(r.bottom, 12);
  const int sec = Secondary(0)->presents.load();
  ASSERT_TRUE(WaitFor([&] { return Secondary(0)->presents.load() > sec + 2; }, 1.0));
  player_set_zoom(0, front, 0, 0, 0, 0);
  EXPECT_EQ(front->zoom_on.load(), 0);
  EXPECT_EQ(Primary(0)->calls().back(), "remove 1");
  player_close(front);
}

TEST_F(ControlTest, TheSecondaryRendererGetsPicturesOnlyWhileMagnifying) {
  // The recording renderers live for the whole program: count from here.
  const std::size_t primary_start = Primary(0)->uploads().size();
  const std::size_t secondary_start = Secondary(0)->uploads().size();
  VideoState* front = Open(Clip("ctl_two_cam.avi", 2.0), 0);
  ASSERT_TRUE(WaitFor([&] { return Primary(0)->uploads().size() > primary_start + 3; }, 3.0));
  EXPECT_EQ(Secondary(0)->uploads().size(), secondary_start);
  const std::size_t before = Primary(0)->uploads().size();
  player_set_zoom(1, front, 0, 0, 320, 180);
  // Starting the view hands over the newest picture at once, before the next one comes.
  EXPECT_GE(Secondary(0)->uploads().size(), secondary_start + 1);
  ASSERT_TRUE(WaitFor([&] { return Primary(0)->uploads().size() > before + 6; }, 2.0));
  player_set_zoom(0, front, 0, 0, 0, 0);
  const std::size_t during = Primary(0)->uploads().size() - before;
  const std::size_t got = Secondary(0)->uploads().size() - secondary_start;
  // Every picture of the magnified time plus the catch-up, give or take the one picture
  // on either edge that raced the switch.
  EXPECT_GE(got + 1, during);
  EXPECT_LE(got, during + 2);
  const std::size_t primary_now = Primary(0)->uploads().size();
  ASSERT_TRUE(WaitFor([&] { return Primary(0)->uploads().size() > primary_now + 3; }, 2.0));
  EXPECT_LE(Secondary(0)->uploads().size() - secondary_start, got + 1);
  player_close(front);
}

TEST_F(ControlTest, ViewCallsNeverOverlapTheEngineThreadOnARenderer) {
  const std::string clip = Clip("ctl_two_cam.avi", 2.0);
  VideoState* rear = Open(clip, 1);
  VideoState* front = Open(clip, 0);
  // At least 150 × 3 ms = 450 ms of calls from this thread while the event thread draws both
  // channels of the 2 s clip.
  for (int i = 0; i < 150; i++) {
    player_refresh(front, 1);
    player_set_fullscreen(front, i % 2);
    std::unique_ptr<std::uint8_t[]> px;
    int w, h, s;
    player_capture(front, &px, &w, &h, &s);
    // The rectangle starts empty at i = 0 and in the end reaches (298,298), below the 180 high
    // pane, so odd sizes are tried as well.
    player_draw_selection(rear, i, i, 2 * i, 2 * i);
    SDL_Delay(3);
  }
  player_close(rear);
  player_close(front);
  player_set_fullscreen(nullptr, 0);
  EXPECT_EQ(engine().fullscreen_state.load(), 0xFFFF0000u);
  for (int ch = 0; ch < 2; ch++) {
    EXPECT_EQ(Primary(ch)->overlapped.load(), 0) << ch;
    EXPECT_EQ(Secondary(ch)->overlapped.load(), 0) << ch;
  }
}

// Opening, seeking, changing speed and closing in quick succession: every round shows
// pictures of its own clip on both channels, the seek lands, and closing leaves the
// engine as before the round (no current player, both channels finished, no events left).
TEST_F(ControlTest, OpenPlaySeekCloseLoops) {
  const std::string clip = Clip("ctl_two_cam.avi", 2.0);
  EngineShared& e = engine();
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    VideoState* rear = Open(clip, 1);
    VideoState* front = Open(clip, 0);
    ASSERT_NE(rear, nullptr);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(e.current_player[0].load(), front);
    EXPECT_EQ(e.current_player[1].load(), rear);
    SDL_Delay(20 * i);
    ASSERT_TRUE(
        WaitFor([&] { return front->has_demuxer.load() && front->duration_us.load() > 0; }, 2.0));
    player_seek_to_fraction(front, 0.5);
    player_seek_to_us(rear, 1000000);
    if (i % 2) player_set_speed(front, 2, 1);
    for (VideoState* p : {front, rear}) {
      ASSERT_TRUE(
          WaitFor([&] { return p->seek_pending.load() == 0 && p->seek_settle.load() == 0; }, 3.0))
          << p->channel;
      const int shown = p->probes.pictures_presented.load();
      ASSERT_TRUE(WaitFor([&] { return p->probes.pictures_presented.load() > shown; }, 2.0))
          << p->channel;
      // The key picture at or before 1 s, never one from before the seek's key picture.
      EXPECT_GE(p->last_shown_pts.load(), 0.5) << p->channel;
    }
    SDL_Delay(10 * i);
    player_close(front);
    player_close(rear);
    EXPECT_EQ(e.current_player[0].load(), nullptr);
    EXPECT_EQ(e.current_player[1].load(), nullptr);
    EXPECT_EQ(e.eof[0].load(), 1);
    EXPECT_EQ(e.eof[1].load(), 1);
    EXPECT_EQ(engine_remove_events(-1, front), 0);
    EXPECT_EQ(engine_remove_events(-1, rear), 0);
  }
}

// Recovery runs last: it replaces every renderer.
TEST_F(ControlTest, ZRebuildThatFailsAtTheRearPrimaryRetriesAfter2000Events) {
  EngineShared& e = engine();
  const int lost_before = MessagesOf(WM_RENDERER_LOST);
  Primary(0)->ForceDeviceLost();
  engine_push_event(99, nullptr);
  ASSERT_TRUE(WaitFor([&] { return MessagesOf(WM_RENDERER_LOST) == lost_before + 1; }, 2.0));
  EXPECT_EQ(e.suspended[0].load(), 1);
  EXPECT_EQ(e.suspended[1].load(), 1);

  // The third creation of the rebuild is the rear primary ("[*5]").
  g_factory.fail_at.store(g_factory.made.load() + 3);
  testing::internal::CaptureStdout();
  player_reset_renderers();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, HasSubstr("[*1] hr = 0x00000000\n[*2] hr = 0x00000000\n[*3] hr = "
                             "0x00000000\n[*4] hr = 0x00000000\n"));
  EXPECT_THAT(out, Not(HasSubstr("[*5]")));
  for (int ch = 0; ch < 2; ch++) {
    EXPECT_EQ(e.renderer[ch], nullptr);
    EXPECT_EQ(e.secondary_renderer[ch], nullptr);
    EXPECT_EQ(e.suspended[ch].load(), 1);
  }
  EXPECT_EQ(e.reset_countdown.load(), 2000);

  // Playing on without renderers only skips the drawing, and says so: the flag may be stale
  // from a draw that raced the loss, so the playback itself must set it.
  e.render_skipped[0].store(0);
  VideoState* front = Open(Clip("ctl_two_cam.avi", 2.0), 0);
  EXPECT_TRUE(WaitFor([&] { return e.render_skipped[0].load() == 1; }, 3.0));
  EXPECT_EQ(e.render_skipped[0].load(), 1);
  player_close(front);

  // The playback above counted down too; ten events short of the end, nothing happens.
  const int left = e.reset_countdown.load();
  ASSERT_GT(left, 10);
  for (int i = 0; i < left - 10; i++) engine_push_event(99, nullptr);
  ASSERT_TRUE(WaitFor([&] { return e.reset_countdown.load() == 10; }, 5.0));
  SDL_Delay(50);
  EXPECT_EQ(MessagesOf(WM_RENDERER_LOST), lost_before + 1);
  for (int i = 0; i < 20; i++) engine_push_event(99, nullptr);
  ASSERT_TRUE(WaitFor([&] { return MessagesOf(WM_RENDERER_LOST) == lost_before + 2; }, 5.0));

  testing::internal::CaptureStdout();
  player_reset_renderers();
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[*8] hr = 0x00000000\n"));
  EXPECT_EQ(e.suspended[0].load(), 0);
  EXPECT_EQ(e.suspended[1].load(), 0);
  EXPECT_EQ(e.reset_countdown.load(), 0);
  ASSERT_NE(Primary(1), nullptr);
}

TEST(RgbSettingsTest, SurfaceWidthIsPaddedToTheDesktopDepth) {
  struct Case {
    int bits, width, extra;
    std::uint32_t format;
  };
  // A width of 1000 is padded to 1024 at 32 bits and to 1008 at 16 bits; 1920 needs no padding at
  // either. A 24-bit desktop gets the 16-bit format.
  const Case cases[] = {
      {32, 1920, 0, FMT_A8R8G8B8},  {16, 1920, 0, FMT_R5G6B5}, {24, 1920, 0, FMT_R5G6B5},
      {32, 1000, 24, FMT_A8R8G8B8}, {16, 1000, 8, FMT_R5G6B5},
  };
  for (const Case& c : cases) {
    RgbSettings s = rgb_surface_settings(c.bits, c.width);
    EXPECT_EQ(c.width + s.extra_width, c.width + c.extra) << c.bits << " " << c.width;
    EXPECT_EQ(s.surface_format, c.format);
    // The converter's format must match the surface byte for byte: A8R8G8B8 lies in little-endian
    // memory as B, G, R, A.
    EXPECT_EQ(s.pix_fmt, c.bits == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB565LE);
  }
}

}  // namespace
}  // namespace kavrin::test
