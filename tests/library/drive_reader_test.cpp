// Fixes of a drive's clips read on the reader's own thread.
#include "library/drive_reader.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "library/clip_name.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

// Waits for one `done` call and keeps what it brought.
struct Delivery {
  std::mutex m;
  std::condition_variable cv;
  bool arrived = false;
  DriveReader::Result result;
  std::thread::id thread;
  std::function<void(DriveReader::Result)> Callback() {
    return [this](DriveReader::Result r) {
      std::lock_guard<std::mutex> hold(m);
      result = std::move(r);
      thread = std::this_thread::get_id();
      arrived = true;
      cv.notify_all();
    };
  }
  bool Wait() {
    std::unique_lock<std::mutex> hold(m);
    return cv.wait_for(hold, std::chrono::seconds(30), [this] { return arrived; });
  }
};

TEST(DriveReader, ReadsEverySourceOnItsOwnThread) {
  test::TempDir dir;
  const std::string path = dir / "2017_0125_103000_NOR_0001.AVI";
  ASSERT_TRUE(fixtures::WriteClip(path, test::SmallClip(fixtures::Generation::kTextStream, 90)));
  FixSource file;
  file.path = path;
  file.container = CONTAINER_AVI;
  file.total_frames = 90;
  file.frame_rate = 30;
  file.text_stream_index = 3;
  FixSource loaded;
  loaded.has_loaded = true;
  loaded.loaded.resize(7);
  loaded.loaded[6].latitude = 37.5;
  FixSource none;  // no file: no fixes

  DriveReader reader;
  for (int round = 0; round < 2; ++round) {  // a reader starts again after a read
    Delivery got;
    reader.Start({{4, file}, {9, loaded}, {2, none}}, got.Callback());
    ASSERT_TRUE(got.Wait());
    EXPECT_NE(got.thread, std::this_thread::get_id());
    ASSERT_EQ(got.result.size(), 3u);
    EXPECT_EQ(got.result[0].first, 4);
    EXPECT_EQ(got.result[0].second.size(), 3u);  // 90 frames at 30 fps
    EXPECT_EQ(got.result[0].second[1].status, 'A');
    EXPECT_EQ(got.result[1].first, 9);
    ASSERT_EQ(got.result[1].second.size(), 7u);
    EXPECT_EQ(got.result[1].second[6].latitude, 37.5);
    EXPECT_EQ(got.result[2].first, 2);
    EXPECT_TRUE(got.result[2].second.empty());
  }
  reader.Stop();
  reader.Stop();  // nothing running: nothing to wait for
}

}  // namespace
}  // namespace kavrin
