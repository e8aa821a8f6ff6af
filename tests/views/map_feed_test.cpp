/*
 * Checks how a clip's GPS track reaches the map page and how a click on the page comes back as a
 * seek. MapFeed is loaded with a track and ticked with the current second; it talks to a
 * FakeMapPage, whose recorded scripts and traces are compared in exact order. In the other
 * direction, page navigations go into OnBeforeNavigate and the window message sent is captured.
 * TakeScripts empties the record, so each comparison covers only what happened since the previous
 * one.
 */
#include "views/map_feed.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_map_page.h"

namespace kavrin {
namespace {

using Scripts = std::vector<std::string>;
using test::FakeMapPage;

// Fix i lies at (37 + i/100, 127 + i/100), so the coordinates in a script tell which second was
// sent: 37.020000 is second 2.
std::vector<MapFix> Track(int n) {
  std::vector<MapFix> v;
  for (int i = 0; i < n; ++i) v.push_back({true, 37.0 + i * 0.01, 127.0 + i * 0.01});
  return v;
}

// Only 1 and -1 occur here: offline, a missing element, other capitals or a trailing space all
// count as not ready.
TEST(MapBridge, IsMapReadyNeedsTheConnectionAndExactlyTrue) {
  struct Case {
    bool online;
    const char* init;  // null: no element
    int ready;
  } cases[] = {
      {true, "true", 1},  {false, "true", -1}, {true, "false", -1},
      {true, "True", -1}, {true, "true ", -1}, {true, nullptr, -1},
  };
  for (const Case& c : cases) {
    FakeMapPage page;
    page.online = c.online;
    if (c.init)
      page.elements["InitVal"] = c.init;
    else
      page.elements.erase("InitVal");
    EXPECT_EQ(page.IsMapReady(), c.ready) << c.online << " " << (c.init ? c.init : "-");
  }
}

// The result is 0 only when the script ran; a failing script, a missing window and a page that is
// not ready all give 1. Two scripts are recorded at the end because the fake notes a script before
// reporting its failure, while the last two calls never reach it.
TEST(MapBridge, RunScriptNeedsAReadyPageWithAWindow) {
  FakeMapPage page;
  EXPECT_EQ(page.RunScript("javascript:x();"), 0);
  page.scripts_fail = true;
  EXPECT_EQ(page.RunScript("javascript:x();"), 1);
  page.scripts_fail = false;
  page.has_window = false;
  EXPECT_EQ(page.RunScript("javascript:x();"), 1);
  page.has_window = true;
  page.m_pageReady = 0;
  EXPECT_EQ(page.RunScript("javascript:x();"), 1);
  // Texts are passed unchanged, the "javascript:" label included.
  EXPECT_EQ(page.TakeScripts(), (Scripts{"javascript:x();", "javascript:x();"}));
}

// Both methods return 1 for success, the reverse of RunScript. Offline, each shows the notice
// instead of its own script and returns 0, and only AddDrivePath leaves traces.
TEST(MapBridge, MoveToAndAddDrivePathOnlineAndOffline) {
  FakeMapPage page;
  EXPECT_EQ(page.MoveTo(-1.5, 2.25), 1);
  EXPECT_EQ(page.AddDrivePath("[p]", "[m]"), 1);
  EXPECT_EQ(page.TakeScripts(), (Scripts{"javascript:MoveTo(-1.500000, 2.250000);",
                                         "javascript:AddDrivePath([p], [m]);"}));
  EXPECT_EQ(page.out, (Scripts{"AddDrivePath connected True\n"}));

  page.scripts_fail = true;  // MoveTo's result does not depend on the script
  EXPECT_EQ(page.MoveTo(1, 2), 1);
  EXPECT_EQ(page.AddDrivePath("[p]", "[m]"), 0);
  EXPECT_EQ(page.out.back(), "AddDrivePath connected False\n");
  page.scripts_fail = false;
  page.TakeScripts();

  page.online = false;
  page.out.clear();
  EXPECT_EQ(page.MoveTo(1, 2), 0);
  EXPECT_EQ(page.AddDrivePath("[p]", "[m]"), 0);
  EXPECT_EQ(page.TakeScripts(),
            (Scripts{"javascript:ShowNotice(true);", "javascript:ShowNotice(true);"}));
  EXPECT_EQ(page.debug, (Scripts{"AddDrivePath not connected\n"}));
  // The notice ran, so the trace says True even though nothing was drawn.
  EXPECT_EQ(page.out, (Scripts{"AddDrivePath connected True\n"}));
}

// With an empty track the state is 0 at once, as there is nothing to send. The tick for second 0
// is repeated on purpose: the notice comes again although the index has not changed.
TEST(MapFeed, ClipWithoutTrackShowsTheNoticeOnEveryTick) {
  FakeMapPage page;
  MapFeed feed;
  feed.LoadDrivePath(page, std::vector<MapFix>{}, 900);
  EXPECT_EQ(feed.m_mapTrackState, 0);
  EXPECT_EQ(page.TakeScripts(), (Scripts{"javascript:ShowNotice(true);"}));
  EXPECT_FALSE(feed.OnTick(page, 0));
  EXPECT_FALSE(feed.OnTick(page, 0));
  EXPECT_EQ(page.TakeScripts(),
            (Scripts{"javascript:ShowNotice(true);", "javascript:ShowNotice(true);"}));
}

// Follows m_mapTrackState through its values: -1 while the map is not ready, 1 when it is ready
// and the track still has to go, 0 once the track is sent. A new second advances it by one step at
// most, so the track goes out one second after the map is found ready.
TEST(MapFeed, OfflineAtOpenThenOnline) {
  FakeMapPage page;
  page.online = false;
  MapFeed feed;
  feed.LoadDrivePath(page, Track(5), 150);
  EXPECT_EQ(feed.m_mapTrackState, -1);
  EXPECT_EQ(page.m_trackLength, 150);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(feed.m_pendingTrack.rfind("[new google.maps.LatLng(37.000000, 127.000000), ", 0), 0u);
  EXPECT_TRUE(page.TakeScripts().empty()) << "nothing is sent at open";

  EXPECT_TRUE(feed.OnTick(page, 0));  // offline: asks, stays -1, no position
  EXPECT_EQ(feed.m_mapTrackState, -1);
  EXPECT_TRUE(page.TakeScripts().empty());

  page.online = true;
  EXPECT_FALSE(feed.OnTick(page, 0));  // same second: nothing, not even the question
  EXPECT_TRUE(page.TakeScripts().empty());
  EXPECT_EQ(feed.m_mapTrackState, -1);

  EXPECT_TRUE(feed.OnTick(page, 1));  // online now: ready, still no script this step
  EXPECT_EQ(feed.m_mapTrackState, 1);
  EXPECT_TRUE(page.TakeScripts().empty());

  EXPECT_TRUE(feed.OnTick(page, 2));  // the track goes, then the position
  EXPECT_EQ(feed.m_mapTrackState, 0);
  Scripts s = page.TakeScripts();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], AddDrivePathScript(feed.m_pendingTrack, feed.m_pendingMarkers));
  EXPECT_EQ(s[1], "javascript:MoveTo(37.020000, 127.020000);");
  EXPECT_EQ(s[2], "javascript:ShowNotice(false);");

  EXPECT_TRUE(feed.OnTick(page, 3));  // from then on positions only
  EXPECT_EQ(page.TakeScripts(), (Scripts{"javascript:MoveTo(37.030000, 127.030000);",
                                         "javascript:ShowNotice(false);"}));
}

// Seconds 0 to 3 are all new, so every tick repeats the question; a repeated second would not.
TEST(MapFeed, MapThatNeverLoadsKeepsBeingAsked) {
  FakeMapPage page;
  page.elements["InitVal"] = "false";
  MapFeed feed;
  feed.LoadDrivePath(page, Track(4), 120);
  for (int i = 0; i < 4; ++i) feed.OnTick(page, i);
  EXPECT_EQ(feed.m_mapTrackState, -1);
  EXPECT_TRUE(page.scripts.empty());
  // Open + one question per new second, each asking about the connection afresh.
  EXPECT_EQ(page.online_queries, 5);
}

// 25 fixes have the indexes 0 to 24, so 25 is the first one outside. The state stays 1, which
// shows that such an index does not send the waiting track either.
TEST(MapFeed, IndexesOutsideTheTrackDoNothing) {
  FakeMapPage page;
  MapFeed feed;
  feed.LoadDrivePath(page, Track(25), 750);
  ASSERT_EQ(feed.m_mapTrackState, 1);
  EXPECT_FALSE(feed.OnTick(page, 25));
  EXPECT_FALSE(feed.OnTick(page, 40));
  feed.MapFeedStep(page, 25);
  feed.MapFeedStep(page, -1);
  EXPECT_TRUE(page.scripts.empty());
  EXPECT_EQ(feed.m_mapTrackState, 1);
}

TEST(MapFeed, InvalidFixShowsTheNotice) {
  FakeMapPage page;
  MapFeed feed;
  std::vector<MapFix> track = Track(3);
  track[1].valid = false;
  feed.LoadDrivePath(page, track, 90);
  // Second 0 delivers the track and the first position. Dropping those scripts leaves only the
  // reaction to the invalid fix of second 1.
  feed.OnTick(page, 0);
  page.TakeScripts();
  feed.OnTick(page, 1);
  EXPECT_EQ(page.TakeScripts(), (Scripts{"javascript:ShowNotice(true);"}));
}

TEST(MapFeed, FailedTrackStaysPendingAndIsSentAgain) {
  FakeMapPage page;
  MapFeed feed;
  feed.LoadDrivePath(page, Track(6), 180);
  ASSERT_EQ(feed.m_mapTrackState, 1);
  page.online = false;  // lost between open and the first step
  feed.OnTick(page, 0);
  EXPECT_EQ(feed.m_mapTrackState, 1);
  // One notice comes from the failed AddDrivePath and one from the MoveTo that follows it in the
  // same step.
  EXPECT_EQ(page.TakeScripts(),
            (Scripts{"javascript:ShowNotice(true);", "javascript:ShowNotice(true);"}));

  page.online = true;
  page.scripts_fail = true;  // the page could not take it
  feed.OnTick(page, 1);
  EXPECT_EQ(feed.m_mapTrackState, 1);
  EXPECT_EQ(page.out.back(), "AddDrivePath connected False\n");
  page.scripts_fail = false;
  // The fake also records scripts that fail, so they are dropped here to make s[0] below the
  // repeated track.
  page.TakeScripts();

  feed.OnTick(page, 2);
  EXPECT_EQ(feed.m_mapTrackState, 0);
  Scripts s = page.TakeScripts();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].rfind("javascript:AddDrivePath([new google.maps.LatLng(", 0), 0u);
}

TEST(MapFeed, NewClipResetsTheSecondAndTheState) {
  FakeMapPage page;
  MapFeed feed;
  feed.LoadDrivePath(page, Track(3), 90);
  feed.OnTick(page, 0);
  feed.OnTick(page, 1);
  EXPECT_EQ(feed.m_lastGpsIndex, 1);
  feed.LoadDrivePath(page, Track(3), 90);
  EXPECT_EQ(feed.m_lastGpsIndex, -1);
  EXPECT_EQ(feed.m_mapTrackState, 1);
  page.TakeScripts();
  EXPECT_TRUE(feed.OnTick(page, 1));  // the same second of a new clip is new
  // The three are the track, the position and the hiding of the notice; without the reset only the
  // last two would come, or none for a repeated second.
  EXPECT_EQ(page.TakeScripts().size(), 3u);
}

// Seek requests from the page.
struct SentMessage {
  WindowHandle window;
  std::uint32_t message;
  WPARAM_ wparam;
  LPARAM_ lparam;
};

// Sets up a page on which a seek succeeds: a view, a slider, a range and all three position
// fields. The sender is replaced by one that stores the message, so no real window is needed
// behind the handles 7 and 42.
class SeekTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page.m_view = 7;
    page.m_viewPositionSlider = 42;
    page.m_trackLength = 900;
    page.elements["UpdatePosition_IDX"] = "12";
    page.elements["UpdatePosition_LAT"] = "37.1";
    page.elements["UpdatePosition_LNG"] = "127.2";
    page.SetMessageSender([this](WindowHandle w, std::uint32_t m, WPARAM_ wp, LPARAM_ lp) {
      sent.push_back({w, m, wp, lp});
      return LPARAM_{0};
    });
  }
  FakeMapPage page;
  std::vector<SentMessage> sent;
};

TEST_F(SeekTest, MarkerSeekSendsTheEndOfADragOfThePositionSlider) {
  // The mixed case shows that the address is compared without regard to capitals.
  page.OnBeforeNavigate("JavaScript:Void(0)");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].window, 7);
  EXPECT_EQ(sent[0].message, WM_HSCROLL);
  // The position is in the high 16 bits and the scroll code in the low ones: 12 gives 786432 + 8 =
  // 786440. No track was loaded through a feed, so the index is used unscaled.
  EXPECT_EQ(sent[0].wparam, (WPARAM_{12} << 16) | TB_ENDTRACK);
  EXPECT_EQ(sent[0].lparam, 42);
}

// LoadDrivePath leaves the scale with the page, which applies it to later clicks: fix 12 at 30
// frames per second is position 360.
TEST_F(SeekTest, FixIndexIsScaledToSliderPositions) {
  MapFeed feed;
  feed.LoadDrivePath(page, Track(30), 900, 30.0);  // 30 frames per second of track
  page.OnBeforeNavigate("javascript:void(0)");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].wparam >> 16, 360u);
  // Without a frame rate the slider range is spread over the fixes.
  feed.LoadDrivePath(page, Track(30), 600);
  page.elements["UpdatePosition_IDX"] = "29";
  page.OnBeforeNavigate("javascript:void(0)");
  // 600 positions over 30 fixes make 20 each, and 29 x 20 = 580.
  EXPECT_EQ(sent.back().wparam >> 16, 580u);
  // Never past the slider's end.
  page.elements["UpdatePosition_IDX"] = "5000";
  page.OnBeforeNavigate("javascript:void(0)");
  // 5000 x 20 would be 100000, so the result is held at the track length of 600.
  EXPECT_EQ(sent.back().wparam >> 16, 600u);
}

TEST_F(SeekTest, NothingIsSentWithoutFieldsViewOrRange) {
  struct Case {
    const char* what;
    void (*change)(FakeMapPage&);
  } cases[] = {
      {"no LNG field", [](FakeMapPage& p) { p.elements.erase("UpdatePosition_LNG"); }},
      {"no IDX field", [](FakeMapPage& p) { p.elements.erase("UpdatePosition_IDX"); }},
      {"no view", [](FakeMapPage& p) { p.m_view = 0; }},
      {"no range", [](FakeMapPage& p) { p.m_trackLength = 0; }},
      {"another address", [](FakeMapPage&) {}},
  };
  for (const Case& c : cases) {
    // Restores the fields the previous case removed, so each case lacks exactly one condition for
    // a seek.
    SetUp();
    sent.clear();
    c.change(page);
    page.OnBeforeNavigate(std::string(c.what) == "another address" ? "javascript:void(1)"
                                                                   : "javascript:void(0)");
    EXPECT_TRUE(sent.empty()) << c.what;
  }
}

// Text without leading digits counts as 0 and the message is still sent, unlike a missing field,
// which sends nothing.
TEST_F(SeekTest, NonNumericIndexSeeksToZero) {
  page.elements["UpdatePosition_IDX"] = "abc";
  page.OnBeforeNavigate("javascript:void(0)");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].wparam, WPARAM_{TB_ENDTRACK});
}

TEST(MapBridge, PageReadyFollowsResNavigations) {
  FakeMapPage page;
  page.m_pageReady = 0;
  page.OnDocumentComplete("about:blank");
  EXPECT_EQ(page.m_pageReady, 0);
  page.OnDocumentComplete("res://kavrin/324");
  EXPECT_EQ(page.m_pageReady, 1);
  page.OnBeforeNavigate("https://www.openstreetmap.org/copyright");
  EXPECT_EQ(page.m_pageReady, 1);
  page.OnBeforeNavigate("javascript:void(0)");  // a seek request, not a page change
  EXPECT_EQ(page.m_pageReady, 1);
  page.OnBeforeNavigate("res://kavrin/324");
  EXPECT_EQ(page.m_pageReady, 0);
  page.OnDocumentComplete("RES://kavrin/324");  // the six characters, exactly
  EXPECT_EQ(page.m_pageReady, 0);
}

// Only digits at the very start count: a sign or a space ends the number before it begins, giving
// 0, and a value too large for an int stops at 2147483647.
TEST(MapBridge, LeadingIntegerAndScrollPacking) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"42", 42},
               {"42abc", 42},
               {"", 0},
               {"-5", 0},
               {" 7", 0},
               {"007", 7},
               {"99999999999999", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
  EXPECT_EQ(ScrollWParam(300, TB_ENDTRACK), (WPARAM_{300} << 16) | 8);
  // A negative position is raised to 0, leaving just the scroll code 8; otherwise its sign bits
  // would fill the position half.
  EXPECT_EQ(ScrollWParam(-3, TB_ENDTRACK), WPARAM_{8});
}

}  // namespace
}  // namespace kavrin
