/*
 * Exercises messages sent to windows through numeric handles, with real wx windows but no running
 * main loop. Tests register a window, bind a handler, then post from worker threads or send
 * directly; posted messages arrive only while the test itself pumps the pending events on the main
 * thread. The suite starts wx once, and each test gets its own parent frame. Together the tests
 * fix the order of posts per thread, the dropping of messages for windows that are gone or
 * unregistered, and the immediate, main-thread-only nature of a send.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/message_wx.h"

using kavrin::WindowHandle;
using kavrin::WindowMessageEvent;

namespace {

class WindowMessages : public ::testing::Test {
 protected:
  // Runs once for the suite. The app object must be installed before wxEntryStart, and the
  // arguments are static so that they outlive this call.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "message_test";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    started_ = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }
  void SetUp() override {
    if (!started_) GTEST_SKIP() << "no display for wx (run under xvfb-run)";
    frame_ = new wxFrame(nullptr, wxID_ANY, "messages");
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when frame_ is still null. Destroying the frame
    // takes its child windows with it.
    if (frame_) frame_->Destroy();
    // A top-level window is deleted with a delay, so the queue is run once more to finish that
    // before the next test.
    if (started_) wxTheApp->ProcessPendingEvents();
  }

  // Runs the UI thread's queue until `done` or a few seconds have passed.
  template <typename Done>
  static void PumpUntil(Done done) {
    // A timeout returns silently, so the caller has to check the condition again afterwards.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      wxTheApp->ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Always uses the full span, which suits checks that nothing arrives.
  static void PumpFor(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      wxTheApp->ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static bool started_;
  wxFrame* frame_ = nullptr;
};
bool WindowMessages::started_ = false;

// Copies of the event's values, because the event itself is valid only during the handler.
struct Received {
  std::uint32_t message;
  kavrin::WPARAM_ wparam;
  kavrin::LPARAM_ lparam;
};

}  // namespace

TEST_F(WindowMessages, PostsFromManyThreadsArriveInOrderPerThread) {
  auto* view = new wxWindow(frame_, wxID_ANY);
  const WindowHandle handle = kavrin::RegisterWindow(view);
  ASSERT_NE(handle, 0);
  std::vector<Received> received;
  view->Bind(kavrin::EVT_WINDOW_MESSAGE, [&](WindowMessageEvent& e) {
    EXPECT_TRUE(wxIsMainThread());
    received.push_back({e.message(), e.wparam(), e.lparam()});
  });

  constexpr int kThreads = 4, kEach = 500;
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The thread number travels in wparam and the sequence number in lparam, so the receiver can
      // check each thread's order separately.
      for (int i = 0; i < kEach; ++i)
        if (!kavrin::PostWindowMessage(handle, kavrin::WM_TOGGLE_PLAY, t, i)) ++refused;
    });
  // All 2000 posts finish before the queue is pumped, so posting must not wait for the main
  // thread.
  for (auto& th : threads) th.join();
  EXPECT_EQ(refused.load(), 0);
  PumpUntil([&] { return received.size() >= kThreads * kEach; });
  ASSERT_EQ(received.size(), std::size_t(kThreads * kEach));
  std::map<kavrin::WPARAM_, kavrin::LPARAM_> next;
  // Threads may interleave freely. Each counter starts at 0, so thread 1's messages must carry 0,
  // 1, 2 and so on, whatever arrives between them.
  for (const Received& r : received) {
    EXPECT_EQ(r.message, kavrin::WM_TOGGLE_PLAY);
    EXPECT_EQ(r.lparam, next[r.wparam]++) << "thread " << r.wparam;
  }
}

TEST_F(WindowMessages, MessagesToAWindowThatIsGoneAreDropped) {
  // Shared ownership keeps the counter valid for the handler's copy as well as for the test.
  auto delivered = std::make_shared<int>(0);
  auto* doomed = new wxWindow(frame_, wxID_ANY);
  const WindowHandle handle = kavrin::RegisterWindow(doomed);
  doomed->Bind(kavrin::EVT_WINDOW_MESSAGE, [delivered](WindowMessageEvent&) { ++*delivered; });

  // Queued while the window lives, delivered after it is gone: dropped.
  ASSERT_TRUE(kavrin::PostWindowMessage(handle, kavrin::WM_READ_ERROR, 1, 0));
  std::thread poster([handle] {
    for (int i = 0; i < 100; ++i) kavrin::PostWindowMessage(handle, kavrin::WM_READ_ERROR, 1, i);
  });
  // Joining first ensures that every post is made before the window is deleted and none races with
  // the deletion.
  poster.join();
  delete doomed;
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(*delivered, 0);
  EXPECT_EQ(kavrin::WindowFromHandle(handle), nullptr);
  EXPECT_FALSE(kavrin::PostWindowMessage(handle, kavrin::WM_READ_ERROR, 1, 0));
  EXPECT_EQ(kavrin::SendWindowMessage(handle, kavrin::WM_READ_ERROR, 1, 0), 0);

  // A new window never inherits the old handle.
  auto* next = new wxWindow(frame_, wxID_ANY);
  const WindowHandle next_handle = kavrin::RegisterWindow(next);
  // Handles must differ even if the new window happens to get the old one's address; otherwise a
  // stale handle could reach it.
  EXPECT_NE(next_handle, handle);
  EXPECT_EQ(kavrin::RegisterWindow(next), next_handle) << "registering twice keeps the handle";
  EXPECT_EQ(kavrin::HandleOfWindow(next), next_handle);
  EXPECT_EQ(kavrin::WindowFromHandle(next_handle), next);

  // Unregistered explicitly: dropped as well, even though the window still exists.
  int next_delivered = 0;
  next->Bind(kavrin::EVT_WINDOW_MESSAGE, [&](WindowMessageEvent&) { ++next_delivered; });
  ASSERT_TRUE(kavrin::PostWindowMessage(next_handle, kavrin::WM_DETECT_CARD, 0, 0));
  kavrin::UnregisterWindow(next_handle);
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(next_delivered, 0);
  // 0 is never a valid handle: registration is expected to return something else, and a post to 0
  // is refused.
  EXPECT_FALSE(kavrin::PostWindowMessage(0, kavrin::WM_DETECT_CARD, 0, 0));
}

TEST_F(WindowMessages, SendRunsTheHandlerAtOnceOnTheUiThreadOnly) {
  auto* view = new wxWindow(frame_, wxID_ANY);
  const WindowHandle handle = kavrin::RegisterWindow(view);
  int calls = 0;
  view->Bind(kavrin::EVT_WINDOW_MESSAGE, [&](WindowMessageEvent& e) {
    ++calls;
    if (e.message() == kavrin::WM_GRAPH_SEEK)
      e.SetResult(static_cast<kavrin::LPARAM_>(e.lparam() * 2));
    else
      e.Skip();
  });
  // The handler's SetResult value comes back from the send itself, without pumping: 2500 * 2 =
  // 5000.
  EXPECT_EQ(kavrin::SendWindowMessage(handle, kavrin::WM_GRAPH_SEEK, 0, 2500), 5000);
  EXPECT_EQ(calls, 1);
  // The handler runs but skips the event, so the result stays 0.
  EXPECT_EQ(kavrin::SendWindowMessage(handle, kavrin::WM_DETECT_CARD, 0, 0), 0);
  EXPECT_EQ(calls, 2);

  // Starts at -1 so that the 0 checked below must come from the send.
  kavrin::LPARAM_ off_thread = -1;
  std::thread other(
      [&] { off_thread = kavrin::SendWindowMessage(handle, kavrin::WM_GRAPH_SEEK, 0, 1); });
  // The main thread is blocked here and pumps nothing, so a send that waited for it would hang.
  other.join();
  EXPECT_EQ(off_thread, 0);
  EXPECT_EQ(calls, 2) << "a send from another thread must not run the handler there";
}
