// The demo card that scripts/run opens: its playlist, and FFmpeg plays every complete file.
#include <gtest/gtest.h>

#include "library/data_dir.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;

// Writes the card into a temporary folder, scans it the way a recorder drive is scanned, and
// checks the listing first and the files behind it second.
TEST(DemoCard, ListsTheDriveAndPlaysInFfmpeg) {
  test::TempDir dir;
  const std::string root = dir / "card";
  std::string error;
  ASSERT_TRUE(fixtures::WriteDemoCard(root, &error)) << error;
  ASSERT_EQ(DataDirStruct::IsRecorderRoot(root), 1);

  DataDirStruct lib;
  lib.ScanRecorderFolders(root);
  std::vector<std::string> rows;
  // Each row joins start time, kind, duration and file name. The duration comes from the frame
  // count and the first video stream's rate.
  for (const auto& [key, rec] : lib.clips())
    rows.push_back(
        StartTimeText(rec->year, rec->month, rec->day, rec->hour, rec->minute, rec->second) + " " +
        KindName(rec->flags) + " " +
        DurationText(rec->flags, rec->telemetry.total_frames, rec->container,
                     rec->video_streams[0].frame_rate) +
        " " + std::string(FileNameOf(rec->front_path)));
  // Comparing whole vectors also checks the order: kinds are mixed and sorted by start time. EVT
  // and EVP files both read as event.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "2024-05-17 17:42:10 normal 01:00 2024_0517_174210_NOR_0001.AVI",
                      "2024-05-17 17:42:40 manual 00:30 2024_0517_174240_MAN_0001.AVI",
                      "2024-05-17 17:43:10 event 01:00 2024_0517_174310_EVT_0001.AVI",
                      "2024-05-17 17:44:10 normal 00:52 2024_0517_174410_NOR_RCVR.AVI",
                      "2024-05-17 19:59:10 parking 01:00 2024_0517_195910_PAK_0001.AVI",
                      "2024-05-17 20:00:10 event 01:00 2024_0517_200010_EVP_0001.AVI",
                  }));
  for (const auto& [key, rec] : lib.clips()) {
    SCOPED_TRACE(rec->front_path);
    EXPECT_EQ(rec->header_telemetry, 1);
    auto frames = test::FfprobeVideoFrames(rec->front_path);
    // Front and rear are separate streams in one AVI, and both indexes below rely on this count.
    ASSERT_EQ(frames.size(), 2u);
    Bytes b = fixtures::ReadFileBytes(rec->front_path);
    // Offset 32 of a stream header holds its length in frames. The rear camera is header 2 because
    // audio takes header 1.
    EXPECT_EQ(frames[0].second, static_cast<int>(test::U32At(b, test::StrhData(b, 0) + 32)));
    EXPECT_EQ(frames[1].second, static_cast<int>(test::U32At(b, test::StrhData(b, 2) + 32)));
  }
}

}  // namespace
}  // namespace kavrin
