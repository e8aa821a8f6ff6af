// Pieces across the clips of a drive: which stretches of which clips a piece takes, and the
// video written from them, read back at the joint by the picture numbers and the beeps the
// generated clips carry on the drive's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "export/drive_piece.h"
#include "export/video_export.h"
#include "library/drives.h"
#include "tests/export/media_probe.h"
#include "tests/fixtures/scene.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using test::Rgb;
using test::TempDir;

// --- Planning -------------------------------------------------------------------------

std::string Text(const std::vector<PieceStretch>& s) {
  std::string out;
  char buf[64];
  for (const PieceStretch& p : s) {
    std::snprintf(buf, sizeof buf, "%s%d:%g-%g", out.empty() ? "" : " ", p.clip, p.from, p.to);
    out += buf;
  }
  return out;
}

TEST(DrivePiece, StretchesTakeEachRecordedSecondOnce) {
  // Recorder seconds from a start of 1000; durations as the clips' frame counts give them.
  const std::vector<PieceClip> back_to_back = {{1000, 60}, {1060, 60}, {1120, 60}};
  // A manual clip inside the first, an event clip in place of the second (the continuous
  // copy is hidden by it), a last clip cut short by a power loss.
  const std::vector<PieceClip> demo = {{1000, 60}, {1030, 30}, {1060, 60}, {1120, 52}};
  // An event clip that starts inside the continuous one and runs past it.
  const std::vector<PieceClip> overlap = {{1000, 60}, {1050, 30}};
  // Names carry whole seconds: the next file starts half a second before this one's end.
  const std::vector<PieceClip> rounded = {{1000, 60.5}, {1060, 60}};
  // The recorder was off for 40 s in the middle of the drive.
  const std::vector<PieceClip> pause = {{1000, 60}, {1100, 60}};
  struct {
    const char* what;
    const std::vector<PieceClip>* clips;
    double from, to;
    const char* stretches;
  } cases[] = {
      {"within one clip", &back_to_back, 5, 12, "0:5-12"},
      {"across a joint", &back_to_back, 55, 65, "0:55-60 1:0-5"},
      {"across two joints", &back_to_back, 30, 150, "0:30-60 1:0-60 2:0-30"},
      {"ending at a joint", &back_to_back, 50, 60, "0:50-60"},
      {"starting at a joint", &back_to_back, 60, 70, "1:0-10"},
      {"to the drive's end", &back_to_back, 170, 1e12, "2:50-60"},
      {"copies inside add nothing", &demo, 25, 130, "0:25-60 2:0-60 3:0-10"},
      {"an overlap goes on where the first ended", &overlap, 40, 75, "0:40-60 1:10-25"},
      {"whole-second names follow straight on", &rounded, 59, 62, "0:59-60.5 1:0-2"},
      {"a pause of the recording is left out", &pause, 50, 110, "0:50-60 1:0-10"},
      {"a start in the pause takes the next clip", &pause, 70, 110, "1:0-10"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(Text(PlanDriveTime(*c.clips, c.from, c.to, &why)), c.stretches)
        << c.what << ": " << why;
  }
  EXPECT_DOUBLE_EQ(DriveLength(demo), 172);
  // From marks: the first clip is the one marked, even when another covers the same time.
  EXPECT_EQ(Text(PlanStretches(demo, 1, 20, 1000 + 70)), "1:20-30 2:0-10");
}

TEST(DrivePiece, TimesOutsideTheDriveAreRefusedWithAReason) {
  const std::vector<PieceClip> pause = {{1000, 60}, {1100, 60}};
  struct {
    double from, to;
    const char* why;
  } cases[] = {
      {160, 170, "--from 0:02:40.0 is not inside the drive (0:02:40.0 long)"},
      {10, 200, "--to 0:03:20.0 is not inside the drive (0:02:40.0 long)"},
      {20, 20, "--to must come after --from"},
      {65, 90, "nothing was recorded between --from and --to"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_TRUE(PlanDriveTime(pause, c.from, c.to, &why).empty()) << c.from;
    EXPECT_EQ(why, c.why);
  }
  std::string why;
  EXPECT_TRUE(PlanDriveTime({}, 0, 1, &why).empty());
  EXPECT_FALSE(why.empty());
}

// --- Export across a joint ------------------------------------------------------------

constexpr int kW = 320, kH = 240, kFps = 30, kRate = 16000;

// Three-second clips of one continuous recording, listed as the viewer lists them.
struct DriveFolder {
  DataDirStruct lib;
  std::vector<ClipRecord*> recs;
  std::vector<std::string> paths;

  DriveFolder(const TempDir& dir, int clips) {
    for (int k = 0; k < clips; ++k) {
      fixtures::ClipSpec s;
      s.width = kW;
      s.height = kH;
      s.fps = kFps;
      s.frames = 3 * kFps;
      s.audio_rate = kRate;
      s.drive_clock = true;
      s.drive_offset = 3.0 * k;  // moving off from a stop: the speed changes every second
      s.start = fixtures::AddSeconds(fixtures::StartTime{}, 3 * k);
      paths.push_back(dir / fixtures::ClipFileName(s.start, "NOR", "0001"));
      std::string error;
      EXPECT_TRUE(fixtures::WriteClip(paths.back(), s, &error)) << error;
      std::string key;
      EXPECT_GT(lib.ClassifyRecording(paths.back(), DUP_EQUAL_PATH, &key), 1);
      recs.push_back(lib.LoadClip(key));
      EXPECT_NE(recs.back(), nullptr);
    }
  }
};

// The picture number drawn in a box of the export that shows a kW-wide camera picture at
// `scale`; -1 when a block reads neither black nor white.
int ReadCounter(const Rgb& p, int box_x, int box_y, double scale) {
  int number = 0;
  for (int bit = 0; bit < fixtures::kCounterBits; ++bit) {
    const fixtures::CounterBlock b = fixtures::CounterBlockAt(kW, bit);
    // The middle half of the block, away from edges the encoder blurs.
    const int x0 = box_x + static_cast<int>((b.x + b.side / 4) * scale);
    const int y0 = box_y + static_cast<int>((b.y + b.side / 4) * scale);
    const int side = std::max(1, static_cast<int>(b.side / 2 * scale));
    double sum = 0;
    for (int y = y0; y < y0 + side; ++y)
      for (int x = x0; x < x0 + side; ++x) {
        const std::uint8_t* px = p.at(x, y);
        sum += (px[0] + px[1] + px[2]) / 3.0;
      }
    const double mean = sum / (side * side);
    if (mean > 70 && mean < 180) return -1;
    number = number * 2 + (mean >= 128 ? 1 : 0);
  }
  return number;
}

bool IsBlack(const Rgb& p, const test::Region& r) {
  double c[3];
  test::MeanColour(p, r, c);
  return c[0] + c[1] + c[2] < 3 * 25;
}

// The export's sound as 16-bit samples at kRate, one channel, decoded by the ffmpeg tool.
std::vector<std::int16_t> DecodeSound(const std::string& path) {
  const auto r = test::Run("ffmpeg -v error -i " + test::Quote(path) +
                           " -map 0:a -f s16le -ac 1 -ar " + std::to_string(kRate) + " -");
  std::vector<std::int16_t> out(r.out.size() / 2);
  std::memcpy(out.data(), r.out.data(), out.size() * 2);
  return out;
}

// Seconds at which a beep starts: loud after at least 0.2 s of quiet, in 1 ms steps.
std::vector<double> BeepStarts(const std::vector<std::int16_t>& s) {
  std::vector<double> out;
  const int step = kRate / 1000, window = 2 * step;
  double quiet_since = 0;
  bool loud = false;
  for (std::size_t at = 0; at + window <= s.size(); at += step) {
    double sq = 0;
    for (int i = 0; i < window; ++i) sq += double(s[at + i]) * s[at + i];
    const bool now = std::sqrt(sq / window) > 2500;
    const double t = static_cast<double>(at) / kRate;
    if (now && !loud && t - quiet_since >= 0.2) out.push_back(t);
    if (!now && loud) quiet_since = t;
    loud = now;
  }
  return out;
}

TEST(DriveExport, TwoClipsMakeOneVideoWithNoGapOrRepeatAtTheJoint) {
  TempDir dir;
  DriveFolder folder(dir, 2);
  // The fixture itself: picture k of the second clip is the drive's picture 90 + k.
  const auto second =
      test::DecodePictures(folder.paths[1], folder.recs[1]->video_streams[0].stream_index);
  ASSERT_EQ(second.size(), 90u);
  EXPECT_EQ(ReadCounter(second[0], 0, 0, 1), 90);
  EXPECT_EQ(ReadCounter(second[89], 0, 0, 1), 179);

  // Drive time 1.5 to 4.5, planned over the drive as the library groups it.
  const DriveBook book = BuildDriveBook(folder.lib, false);
  ASSERT_EQ(book.drives.size(), 1u);
  std::string why;
  const auto stretches = PlanDriveTime(PieceClipsOf(book, 0), 1.5, 4.5, &why);
  ASSERT_EQ(Text(stretches), "0:1.5-3 1:0-1.5") << why;
  ExportRequest r;
  for (const PieceStretch& s : stretches) r.pieces.push_back({folder.recs[s.clip], s.from, s.to});
  r.layout = LAYOUT_SIDE_BY_SIDE;
  r.rear_offset = 0.5;  // the rear camera's time 0 is the front's 0.5, in each clip
  r.out_path = dir / "joint.mp4";
  ExportSummary summary;
  ASSERT_EQ(ExportVideo(r, nullptr, nullptr, &summary, &why), EXPORT_DONE) << why;

  const test::Probe p = test::FfprobeFile(r.out_path);
  const test::ProbedStream* v = p.Find("video");
  const test::ProbedStream* a = p.Find("audio");
  ASSERT_TRUE(v && a);
  EXPECT_EQ(v->frames, 90);
  EXPECT_NEAR(v->duration, 3.0, 1.0 / kFps);
  EXPECT_EQ(a->codec_name, "aac");
  EXPECT_NEAR(a->duration, 3.0, 1.0 / kFps + 1024.0 / kRate);
  EXPECT_EQ(summary.frames, 90);

  const auto pictures = test::DecodePictures(r.out_path);
  ASSERT_EQ(pictures.size(), 90u);
  const ExportGeometry g = ComputeExportGeometry(LAYOUT_SIDE_BY_SIDE, kW, kH, kW, kH);
  const test::Region rear_box{g.rear.x, g.rear.y, g.rear.width, g.rear.height};
  for (int k = 0; k < 90; ++k) {
    // Front: drive pictures 45 to 134, one each, the joint between 89 and 90.
    EXPECT_EQ(ReadCounter(pictures[k], g.front.x, g.front.y, 1), 45 + k) << k;
    // Rear: half a second behind within its own clip, black before it starts there.
    const int in_clip = (45 + k) % 90;
    if (in_clip >= 15)
      EXPECT_EQ(ReadCounter(pictures[k], g.rear.x, g.rear.y, 1), 45 + k - 15) << k;
    else
      EXPECT_TRUE(IsBlack(pictures[k], rear_box)) << k;
  }

  // The sound: the beeps of drive seconds 2, 3 (the joint itself) and 4, each where its
  // picture is shown, and nothing doubled or lost between them.
  const auto starts = BeepStarts(DecodeSound(r.out_path));
  ASSERT_EQ(starts.size(), 3u) << ::testing::PrintToString(starts);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(starts[i], 0.5 + i, 0.008) << i;
}

TEST(DriveExport, FiguresComeFromEachClipsOwnTelemetry) {
  TempDir dir;
  DriveFolder folder(dir, 2);
  // Second 0 of the second clip is drive second 3; the first clip's second 0 is a stop.
  ExportRequest r;
  r.pieces = {{folder.recs[0], 2, 3}, {folder.recs[1], 0, 1}};
  r.layout = LAYOUT_FRONT;
  r.out_path = dir / "plain.mp4";
  std::string why;
  ASSERT_EQ(ExportVideo(r, nullptr, nullptr, nullptr, &why), EXPORT_DONE) << why;
  r.overlays = OVERLAY_TIME | OVERLAY_SPEED;
  r.out_path = dir / "figures.mp4";
  ASSERT_EQ(ExportVideo(r, nullptr, nullptr, nullptr, &why), EXPORT_DONE) << why;
  const auto plain = test::DecodePictures(dir / "plain.mp4");
  const auto figures = test::DecodePictures(dir / "figures.mp4");
  ASSERT_EQ(plain.size(), 60u);
  ASSERT_EQ(figures.size(), 60u);
  // Picture 45 is second 0.5 of the second clip: its own lines, against those of the same
  // second of the first clip (the stop the drive starts from).
  const auto own = OverlayLines(*folder.recs[1], 0.5, kFps, r.overlays);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].substr(own[0].size() - 8), "10:30:03") << own[0];
  const std::vector<std::vector<std::string>> others = {
      OverlayLines(*folder.recs[0], 0.5, kFps, r.overlays)};
  ASSERT_NE(others[0][1], own[1]) << "the speed should differ";
  const OverlayPlacement where = PlaceOverlay(kW, kH, 2, 0);
  const test::Region box{where.x, where.y, kW / 2, where.height};
  const double to_own = test::MeanDiff(figures[45], test::WithFigures(plain[45], own), box);
  EXPECT_LT(to_own, 6);
  for (const auto& other : others) {
    ASSERT_NE(other, own);
    EXPECT_LT(to_own * 2, test::MeanDiff(figures[45], test::WithFigures(plain[45], other), box))
        << other[0] << " / " << other[1];
  }
}

TEST(DriveExport, CancelInALaterClipAndAClipWithoutRearLeaveNoFile) {
  TempDir dir;
  DriveFolder folder(dir, 2);
  fixtures::ClipSpec front_only;
  front_only.width = kW;
  front_only.height = kH;
  front_only.frames = 3 * kFps;
  front_only.rear = false;
  front_only.start = fixtures::AddSeconds(fixtures::StartTime{}, 6);
  const std::string path = dir / fixtures::ClipFileName(front_only.start, "NOR", "0001");
  ASSERT_TRUE(fixtures::WriteClip(path, front_only));
  std::string key;
  ASSERT_GT(folder.lib.ClassifyRecording(path, DUP_EQUAL_PATH, &key), 1);
  const ClipRecord* third = folder.lib.LoadClip(key);
  ASSERT_NE(third, nullptr);
  const std::string out = dir.Mkdir("out");

  ExportRequest r;
  r.pieces = {{folder.recs[0], 1, 3}, {folder.recs[1], 0, 3}};
  r.layout = LAYOUT_SIDE_BY_SIDE;
  r.out_path = out + "/piece.mp4";
  std::atomic<bool> cancel{false};
  double seen = 0;
  std::string why;
  // 0.7 of the piece lies in the second clip.
  EXPECT_EQ(ExportVideo(
                r,
                [&](double f) {
                  seen = f;
                  if (f >= 0.7) cancel.store(true);
                },
                &cancel, nullptr, &why),
            EXPORT_CANCELLED);
  EXPECT_GE(seen, 0.7);
  EXPECT_LT(seen, 1.0);
  EXPECT_TRUE(test::fs::is_empty(out));

  // A rear layout needs the rear camera in every clip of the piece; refused before writing.
  r.pieces.push_back({third, 0, 1});
  EXPECT_EQ(ExportVideo(r, nullptr, nullptr, nullptr, &why), EXPORT_NO_REAR);
  EXPECT_EQ(why, "A clip of the piece has no rear picture; choose the front layout.");
  EXPECT_TRUE(test::fs::is_empty(out));
  r.layout = LAYOUT_FRONT;
  ExportSummary summary;
  ASSERT_EQ(ExportVideo(r, nullptr, nullptr, &summary, &why), EXPORT_DONE) << why;
  EXPECT_EQ(summary.frames, 60 + 90 + 30);
}

}  // namespace
}  // namespace kavrin
