// Exports of generated recorder clips, read back by ffprobe and by decoding their pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

extern "C" {
#include <libswscale/swscale.h>
}

#include "export/export_job.h"
#include "export/video_export.h"
#include "tests/export/media_probe.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using test::Region;
using test::Rgb;
using test::TempDir;

// Seconds turn into picture numbers by multiplying by 30, so time 0.5 is picture 15. The picture
// indexes the tests expect rest on this rate.
constexpr int kW = 320, kH = 240, kFps = 30;

// 90 pictures at 30 a second make a clip of 3 seconds, and the ranges in the tests are chosen
// against that length. A test that needs another length or no rear camera changes its own copy.
fixtures::ClipSpec Spec(fixtures::Generation g = fixtures::Generation::kTextStream) {
  fixtures::ClipSpec s;
  s.generation = g;
  s.width = kW;
  s.height = kH;
  s.fps = kFps;
  s.frames = 90;
  s.audio_rate = 16000;
  s.drive_offset = 0;  // moving off from a stop: the speed changes every second
  return s;
}

// A generated clip, listed and loaded as the viewer does.
struct Clip {
  DataDirStruct lib;
  ClipRecord* rec = nullptr;
  std::string path;

  // The default name is built from the start time in the spec, so two clips in one folder need
  // different start times. Checks in a constructor can only be EXPECT, not ASSERT: after a failure
  // the test goes on, possibly with a null `rec`.
  Clip(const TempDir& dir, const fixtures::ClipSpec& spec, const std::string& name = "") {
    path = dir / (name.empty() ? fixtures::ClipFileName(spec.start, "NOR", "0001") : name);
    std::string error;
    EXPECT_TRUE(fixtures::WriteClip(path, spec, &error)) << error;
    std::string key;
    // The listing fills in `key`, which LoadClip needs, so this call has to come first.
    EXPECT_GT(lib.ClassifyRecording(path, DUP_EQUAL_PATH, &key), 1);
    rec = lib.LoadClip(key);
    EXPECT_NE(rec, nullptr);
  }
};

// With `overlays` left at 0 no figures are asked for. Fields not set here, such as `overwrite` and
// `rear_offset`, keep the defaults of ExportRequest until a test changes them.
ExportRequest Request(const Clip& c, ExportLayout layout, const std::string& out, double from,
                      double to, int overlays = 0) {
  ExportRequest r;
  r.record = c.rec;
  r.layout = layout;
  r.out_path = out;
  r.from = from;
  r.to = to;
  r.overlays = overlays;
  return r;
}

// Runs an export on the calling thread with neither progress callback nor cancel flag. The
// caller's `error` is overwritten after a success as well, so one string can serve several exports
// in a row.
int Export(const ExportRequest& r, std::string* error = nullptr, ExportSummary* summary = nullptr) {
  std::string e;
  const int rc = ExportVideo(r, nullptr, nullptr, summary, &e);
  if (error) *error = e;
  return rc;
}

// Names in a folder, hidden ones included.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> out;
  // The iterator leaves out "." and "..", so an empty result really means an empty folder. The
  // order of the names is unspecified, which is why callers look only at the count.
  for (const auto& e : test::fs::directory_iterator(folder)) out.push_back(e.path().filename());
  return out;
}

// Copies the region row by row into a picture of its own, so that it can be compared with a
// picture of the same size from its origin. The region must lie inside `p`, because nothing clips
// it.
Rgb Crop(const Rgb& p, const Region& r) {
  Rgb out;
  out.width = r.width;
  out.height = r.height;
  for (int y = r.y; y < r.y + r.height; ++y)
    out.px.insert(out.px.end(), p.at(r.x, y), p.at(r.x, y) + r.width * 3);
  return out;
}

Region Whole(const Rgb& p) { return {0, 0, p.width, p.height}; }
Region Box(const PictureBox& b) { return {b.x, b.y, b.width, b.height}; }

// A small tmpfs of its own (the tests run as root, as CI does).
class SmallTmpfs {
 public:
  // A failed mount is not an error here: the caller must ask mounted() before relying on the size
  // limit or the read-only state, since otherwise the path is just an ordinary folder.
  SmallTmpfs(const std::string& at, const std::string& options) : at_(at) {
    test::fs::create_directories(at);
    mounted_ =
        test::Run("mount -t tmpfs -o " + options + " tmpfs " + test::Quote(at) + " 2>/dev/null")
            .status == 0;
  }
  // The lazy unmount detaches the folder even if something still holds it open. It has to happen
  // before the surrounding TempDir goes, so objects of this class live in an inner block or loop
  // body.
  ~SmallTmpfs() {
    if (mounted_) test::Run("umount -l " + test::Quote(at_));
  }
  bool mounted() const { return mounted_; }

 private:
  std::string at_;
  bool mounted_ = false;
};

class ExportLayouts : public ::testing::TestWithParam<ExportLayout> {};

TEST_P(ExportLayouts, PlaysAsAStandardVideoWithSoundAndIndexFirst) {
  TempDir dir;
  Clip clip(dir, Spec());
  const std::string out = dir / "piece.mp4";
  ExportSummary summary;
  std::string error;
  // From 0.5 to 2.5 is two seconds, so 2 x 30 = 60 pictures are expected below, both by ffprobe's
  // count and in the summary.
  ASSERT_EQ(Export(Request(clip, GetParam(), out, 0.5, 2.5, OVERLAY_ALL), &error, &summary),
            EXPORT_DONE)
      << error;
  const ExportGeometry g = ComputeExportGeometry(GetParam(), kW, kH, kW, kH);
  const test::Probe p = test::FfprobeFile(out);
  ASSERT_TRUE(p.ok);
  EXPECT_NE(p.format_name.find("mp4"), std::string::npos);
  const test::ProbedStream* v = p.Find("video");
  const test::ProbedStream* a = p.Find("audio");
  ASSERT_TRUE(v && a);
  EXPECT_EQ(v->codec_name, "h264");
  EXPECT_EQ(v->width, g.width);
  EXPECT_EQ(v->height, g.height);
  EXPECT_EQ(v->frames, 60);
  EXPECT_NEAR(v->duration, 2.0, 1.0 / kFps);
  EXPECT_EQ(a->codec_name, "aac");
  EXPECT_EQ(a->sample_rate, 16000);
  EXPECT_EQ(a->channels, 1);
  // Sound is cut in AAC packets of 1024 samples, so its length cannot match exactly. One picture
  // plus one packet is allowed: 1/30 + 1024/16000, about 0.097 s.
  EXPECT_NEAR(a->duration, 2.0, 1.0 / kFps + 1024.0 / 16000);
  EXPECT_EQ(summary.frames, 60);
  EXPECT_TRUE(summary.audio);
  // The index comes before the pictures, so players start before the whole file is there.
  const auto boxes = test::TopLevelBoxes(out);
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  // Both boxes must be found before their places are compared. A missing mdat would be end(),
  // which counts as later than moov and would let the order check pass.
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin());
  // Only the file itself is left in the folder.
  EXPECT_EQ(Entries(dir.path()).size(), 2u);
}

// The layout's value is the index into `names`, so the list must follow the order of the enum, and
// a new layout needs a name here or the read runs past the array. Test names may hold only letters
// and digits.
std::string LayoutTestName(const ::testing::TestParamInfo<ExportLayout>& info) {
  static const char* const names[] = {"Front", "Rear", "SideBySide", "Pip"};
  return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(All, ExportLayouts,
                         ::testing::Values(LAYOUT_FRONT, LAYOUT_REAR, LAYOUT_SIDE_BY_SIDE,
                                           LAYOUT_PICTURE_IN_PICTURE),
                         LayoutTestName);

TEST(Export, HeaderTelemetryClipsExportToo) {
  TempDir dir;
  Clip clip(dir, Spec(fixtures::Generation::kHeaderAtoms));
  // Makes sure the fixture really took the header route. Otherwise the test would only repeat the
  // text stream case.
  ASSERT_EQ(clip.rec->header_telemetry, 1);
  const std::string out = dir / "piece.mp4";
  std::string error;
  ASSERT_EQ(Export(Request(clip, LAYOUT_SIDE_BY_SIDE, out, 0, 3, OVERLAY_ALL), &error), EXPORT_DONE)
      << error;
  const test::Probe p = test::FfprobeFile(out);
  ASSERT_TRUE(p.Find("video") && p.Find("audio"));
  EXPECT_EQ(p.Find("video")->frames, 90);
}

TEST(Export, PicturesAreTheRecordedOnesWithNoGapOrRepeat) {
  TempDir dir;
  Clip clip(dir, Spec());
  const std::string out = dir / "piece.mp4";
  ASSERT_EQ(Export(Request(clip, LAYOUT_FRONT, out, 0.5, 2.5)), EXPORT_DONE);
  const auto exported = test::DecodePictures(out);
  // `stream_index` is the stream's number in the file, not its place in `video_streams`, and that
  // is the number the decoder wants.
  const auto source = test::DecodePictures(clip.path, clip.rec->video_streams[0].stream_index);
  ASSERT_EQ(exported.size(), 60u);
  ASSERT_EQ(source.size(), 90u);
  // The piece starts at 0.5 s, which is recorded picture 15, so exported picture k must look most
  // like picture 15 + k. A dropped or repeated picture would shift the match from there on.
  for (int k = 0; k < 60; ++k)
    EXPECT_EQ(test::ClosestPicture(exported[k], source, Whole(exported[k])), 15 + k) << k;
  // The rear alone comes from the rear camera.
  const std::string rear_out = dir / "rear.mp4";
  ASSERT_EQ(Export(Request(clip, LAYOUT_REAR, rear_out, 1, 2)), EXPORT_DONE);
  const auto rear = test::DecodePictures(clip.path, clip.rec->video_streams[1].stream_index);
  const auto rear_exported = test::DecodePictures(rear_out);
  ASSERT_EQ(rear_exported.size(), 30u);
  // The piece starts at second 1, so its first and last pictures are the rear camera's 30 and 59.
  for (int k : {0, 29}) {
    EXPECT_EQ(test::ClosestPicture(rear_exported[k], rear, Whole(rear[0])), 30 + k);
    // Being the closest rear picture is not enough, since a front picture would also have a
    // closest one. The difference to the front picture of the same moment must be over three times
    // as large.
    EXPECT_LT(test::MeanDiff(rear_exported[k], rear[30 + k], Whole(rear[0])),
              test::MeanDiff(rear_exported[k], source[30 + k], Whole(rear[0])) / 3);
  }
}

TEST(Export, PictureInPictureBoxHoldsTheRearAndTheRestTheFront) {
  TempDir dir;
  Clip clip(dir, Spec());
  const std::string out = dir / "pip.mp4";
  ASSERT_EQ(Export(Request(clip, LAYOUT_PICTURE_IN_PICTURE, out, 0, 1)), EXPORT_DONE);
  const ExportGeometry g = ComputeExportGeometry(LAYOUT_PICTURE_IN_PICTURE, kW, kH, kW, kH);
  const auto exported = test::DecodePictures(out);
  const auto front = test::DecodePictures(clip.path, clip.rec->video_streams[0].stream_index);
  // The rear pictures are decoded at the size of the box, so they can be compared with it pixel by
  // pixel. The front ones at that size serve as the counter-example.
  const auto rear_small = test::DecodePictures(clip.path, clip.rec->video_streams[1].stream_index,
                                               g.rear.width, g.rear.height);
  const auto front_small = test::DecodePictures(clip.path, clip.rec->video_streams[0].stream_index,
                                                g.rear.width, g.rear.height);
  ASSERT_EQ(exported.size(), 30u);
  for (int k : {0, 12, 29}) {
    const Rgb box = Crop(exported[k], Box(g.rear));
    const double to_rear = test::MeanDiff(box, rear_small[k], Whole(box));
    const double to_front = test::MeanDiff(box, front_small[k], Whole(box));
    EXPECT_LT(to_rear, 8) << k;
    // The limit above allows for scaling and compression losses. This ratio shows that the box
    // holds the rear picture and not a shrunken front one.
    EXPECT_GT(to_front, 3 * to_rear) << k;
    // Left of the box the front picture is untouched.
    const Region left{0, 0, g.rear.x - 4, kH};
    // The region ends 4 pixels short of the box, so compression smear around the box edge does not
    // count against the front picture.
    EXPECT_LT(test::MeanDiff(exported[k], front[k], left), 4) << k;
  }
}

TEST(Export, RearOffsetAlignsTheRearPictures) {
  TempDir dir;
  Clip clip(dir, Spec());
  const auto front = test::DecodePictures(clip.path, clip.rec->video_streams[0].stream_index);
  const auto rear = test::DecodePictures(clip.path, clip.rec->video_streams[1].stream_index);
  const ExportGeometry g = ComputeExportGeometry(LAYOUT_SIDE_BY_SIDE, kW, kH, kW, kH);
  const Region front_half = Box(g.front), rear_half = Box(g.rear);

  // The rear camera runs half a second late: its time 0 belongs to front time 0.5.
  ExportRequest r = Request(clip, LAYOUT_SIDE_BY_SIDE, dir / "late.mp4", 0, 2);
  // Rear time is front time minus the offset. Front picture 15, at 0.5 s, therefore goes with rear
  // picture 0, and front picture 59 with rear picture 44.
  r.rear_offset = 0.5;
  ASSERT_EQ(Export(r), EXPORT_DONE);
  const auto late = test::DecodePictures(r.out_path);
  ASSERT_EQ(late.size(), 60u);
  double black[3];
  test::MeanColour(late[0], rear_half, black);
  // Black does not decode to exact zeros after compression, so the three colour means may add up
  // to just under 75, an average of 25 each.
  EXPECT_LT(black[0] + black[1] + black[2], 3 * 25) << "no rear picture before its start";
  for (int k : {15, 30, 59}) {
    const Rgb side = Crop(late[k], rear_half);
    EXPECT_EQ(test::ClosestPicture(side, rear, Whole(side)), k - 15) << k;
    const Rgb ahead = Crop(late[k], front_half);
    // The offset must move only the rear half: the front half still shows picture k.
    EXPECT_EQ(test::ClosestPicture(ahead, front, Whole(ahead)), k) << k;
  }
  // The rear alone with the rear ahead: front time 0 is rear time 0.5.
  ExportRequest e = Request(clip, LAYOUT_REAR, dir / "early.mp4", 0, 1);
  e.rear_offset = -0.5;
  ASSERT_EQ(Export(e), EXPORT_DONE);
  const auto early = test::DecodePictures(e.out_path);
  ASSERT_EQ(early.size(), 30u);
  // With an offset of -0.5 the rear time is 0 + 0.5, so the piece starts at rear picture 15 and
  // its 30th picture is 15 + 29 = 44.
  EXPECT_EQ(test::ClosestPicture(early[0], rear, Whole(early[0])), 15);
  EXPECT_EQ(test::ClosestPicture(early[29], rear, Whole(early[0])), 44);
}

TEST(Export, FiguresAreBurnedInFromEachPicturesOwnTime) {
  TempDir dir;
  Clip clip(dir, Spec());
  const auto& fixes = clip.rec->telemetry.gps_fixes;
  ASSERT_GE(fixes.size(), 3u);
  // The fixes are taken as one per second, so indexes 1 and 2 belong to seconds 1 and 2. The cast
  // drops the fraction, as the expected text shows whole km/h.
  const int speed1 = static_cast<int>(fixes[1].speed), speed2 = static_cast<int>(fixes[2].speed);
  // With equal speeds the right and the wrong text would look the same and the comparison further
  // down would prove nothing.
  ASSERT_NE(speed1, speed2) << "the drive should change speed between seconds 1 and 2";

  // The two exports differ only in the overlay, so a difference between their pictures comes from
  // the figures, apart from compression noise.
  ASSERT_EQ(Export(Request(clip, LAYOUT_FRONT, dir / "plain.mp4", 0, 3)), EXPORT_DONE);
  ASSERT_EQ(Export(Request(clip, LAYOUT_FRONT, dir / "speed.mp4", 0, 3, OVERLAY_SPEED)),
            EXPORT_DONE);
  const auto plain = test::DecodePictures(dir / "plain.mp4");
  const auto speed = test::DecodePictures(dir / "speed.mp4");
  ASSERT_EQ(plain.size(), 90u);
  ASSERT_EQ(speed.size(), 90u);
  const OverlayPlacement where = PlaceOverlay(kW, kH, 1, 0);
  // The box as wide as the widest speed text could be.
  const Region box{where.x, where.y, kW / 2, where.height};
  const Region top{0, 0, kW, kH / 2};
  // Picture 45 is at 1.5 s and picture 75 at 2.5 s, the middles of seconds 1 and 2 and well away
  // from the moment the text changes.
  for (int k : {45, 75}) {
    EXPECT_GT(test::MeanDiff(plain[k], speed[k], box), 10) << "figures drawn at " << k;
    EXPECT_LT(test::MeanDiff(plain[k], speed[k], top), 2) << "nothing drawn elsewhere";
  }
  // The figure drawn is the speed of the picture's own second, not any other.
  auto expected = [](int v) { return std::vector<std::string>{std::to_string(v) + " km/h"}; };
  // The right and wrong speeds swap places between the two pictures. An export that drew one fixed
  // speed throughout would fail in one of the two rounds.
  for (auto [k, right, wrong] : {std::tuple{45, speed1, speed2}, std::tuple{75, speed2, speed1}}) {
    const double to_right =
        test::MeanDiff(speed[k], test::WithFigures(plain[k], expected(right)), box);
    const double to_wrong =
        test::MeanDiff(speed[k], test::WithFigures(plain[k], expected(wrong)), box);
    EXPECT_LT(to_right, 6) << k;
    EXPECT_LT(to_right * 2, to_wrong) << k;
  }
  // Within one second the speed text stays; across seconds it changes.
  EXPECT_LT(test::MeanDiff(speed[40], speed[50], box), test::MeanDiff(speed[45], speed[75], box));
}

TEST(Export, CancelLeavesNoFile) {
  TempDir dir;
  Clip clip(dir, Spec());
  const std::string folder = dir.Mkdir("out");
  // Cancelling early, halfway and late covers different stages of the writing. The rounds share
  // one folder and file name, so a leftover from one round would also spoil the next.
  for (double at : {0.1, 0.5, 0.9}) {
    std::atomic<bool> cancel{false};
    double seen = 0;
    std::string error;
    const int rc = ExportVideo(
        Request(clip, LAYOUT_SIDE_BY_SIDE, folder + "/piece.mp4", 0, 3, OVERLAY_ALL),
        [&](double f) {
          seen = f;
          // The flag is set from inside the progress callback, so the cancel falls at a known
          // point of the work and does not depend on timing.
          if (f >= at) cancel.store(true);
        },
        &cancel, nullptr, &error);
    EXPECT_EQ(rc, EXPORT_CANCELLED) << at;
    EXPECT_GE(seen, at);
    // `seen` holds the last progress reported, so a cancelled export must not have announced
    // completion.
    EXPECT_LT(seen, 1.0);
    EXPECT_TRUE(Entries(folder).empty()) << at;
    EXPECT_EQ(error, "The export was cancelled.");
  }
}

TEST(Export, AnExistingFileIsKeptUnlessReplacingWasAgreed) {
  TempDir dir;
  Clip clip(dir, Spec());
  const std::string out = dir / "piece.mp4";
  { std::ofstream(out) << "keep me"; }
  std::string error;
  ExportRequest r = Request(clip, LAYOUT_FRONT, out, 0, 1);
  EXPECT_EQ(Export(r, &error), EXPORT_EXISTS);
  EXPECT_EQ(error, "piece.mp4 already exists.");
  // "keep me" is 7 bytes long, so this size shows that the refused export did not truncate the old
  // file.
  EXPECT_EQ(test::FileSize(out), 7u);
  EXPECT_EQ(Entries(dir.path()).size(), 2u) << "no hidden file left";
  r.overwrite = true;
  // The same request succeeds once `overwrite` is set, so the existing file was the only obstacle.
  ASSERT_EQ(Export(r, &error), EXPORT_DONE) << error;
  EXPECT_EQ(test::FfprobeFile(out).Find("video")->frames, 30);
}

TEST(Export, ReadOnlyAndFullTargetsAreReportedWithoutAFile) {
  TempDir dir;
  Clip clip(dir, Spec());
  {
    // Root ignores permission bits, so taking away write permission would not stop the export. A
    // read-only mount refuses root too.
    SmallTmpfs ro(dir / "ro", "ro,size=1m");
    // Without the right to mount, the whole test is skipped here. Once this mount has worked, the
    // later ones are required to work.
    if (!ro.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string error;
    EXPECT_EQ(Export(Request(clip, LAYOUT_FRONT, dir / "ro/piece.mp4", 0, 1), &error),
              EXPORT_CANNOT_WRITE);
    EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
    EXPECT_TRUE(Entries(dir / "ro").empty());
  }
  // Full in the middle of the pictures, and full only when the index moves to the front.
  for (const char* size : {"8k", "40k"}) {
    // The mount is undone at the end of each round, so the next size starts with an empty file
    // system on the same path.
    SmallTmpfs full(dir / "full", std::string("size=") + size);
    ASSERT_TRUE(full.mounted());
    std::string error;
    EXPECT_EQ(Export(Request(clip, LAYOUT_SIDE_BY_SIDE, dir / "full/piece.mp4", 0, 3, OVERLAY_ALL),
                     &error),
              EXPORT_DISK_FULL)
        << size << ": " << error;
    // The message gives only the file name, not its folder, and the empty folder confirms that the
    // removal it speaks of took place.
    EXPECT_EQ(error, "The disk is full: piece.mp4 could not be written and was removed.");
    EXPECT_TRUE(Entries(dir / "full").empty()) << size;
  }
}

TEST(Export, PiecesOutsideTheClipAndMissingCamerasAreRefused) {
  TempDir dir;
  Clip clip(dir, Spec());
  fixtures::ClipSpec front_only = Spec();
  front_only.rear = false;
  // The file name comes from the start time, so another minute keeps this clip from overwriting
  // the first one.
  front_only.start.minute = 31;
  Clip single(dir, front_only);
  const std::string folder = dir.Mkdir("out");
  std::string error;
  EXPECT_EQ(Export(Request(clip, LAYOUT_FRONT, folder + "/a.mp4", 3.5, 5), &error),
            EXPORT_BAD_RANGE);
  EXPECT_EQ(error, "The piece lies outside the clip.");
  // A piece whose end comes before its start gets the same code as one that starts past the clip's
  // 3 seconds.
  EXPECT_EQ(Export(Request(clip, LAYOUT_FRONT, folder + "/a.mp4", 2, 1), &error), EXPORT_BAD_RANGE);
  EXPECT_EQ(Export(Request(single, LAYOUT_PICTURE_IN_PICTURE, folder + "/a.mp4", 0, 1), &error),
            EXPORT_NO_REAR);
  EXPECT_TRUE(Entries(folder).empty());
  // A piece running past the end stops with the clip, the sound with it.
  ExportSummary s;
  // Only the start has to lie inside the clip. The end, 10, is cut back to 3, which leaves one
  // second or 30 pictures.
  ASSERT_EQ(Export(Request(single, LAYOUT_FRONT, folder + "/b.mp4", 2, 10), &error, &s),
            EXPORT_DONE)
      << error;
  EXPECT_EQ(s.frames, 30);
  const test::Probe p = test::FfprobeFile(folder + "/b.mp4");
  ASSERT_TRUE(p.Find("audio"));
  EXPECT_NEAR(p.Find("audio")->duration, 1.0, 1.0 / kFps + 1024.0 / 16000);
}

TEST(ExportJob, RunsOnItsOwnThreadAndCancels) {
  TempDir dir;
  fixtures::ClipSpec spec = Spec();
  // 900 pictures are 30 seconds of video, long enough that the export should still be under way
  // when the loop below sees 5 percent done.
  spec.frames = 900;
  spec.distinct_frames = 60;
  Clip clip(dir, spec);
  const std::string folder = dir.Mkdir("out");
  ExportJob job(Request(clip, LAYOUT_SIDE_BY_SIDE, folder + "/job.mp4", 0, 30, OVERLAY_ALL));
  job.Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls until some work is done. The deadline and the finished() check keep a stalled or failed
  // job from hanging the test run.
  while (job.fraction() < 0.05 && !job.finished() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_FALSE(job.finished()) << "the export should still be running";
  EXPECT_GT(job.fraction(), 0.0);
  // Cancel() is followed by Wait() before the result and the folder are looked at, since the job's
  // own thread may still be cleaning up until then.
  job.Cancel();
  job.Wait();
  EXPECT_TRUE(job.finished());
  EXPECT_EQ(job.result(), EXPORT_CANCELLED);
  EXPECT_TRUE(Entries(folder).empty());

  // A second job writes into the folder the cancelled one used, this time running to its end: 2
  // seconds, 60 pictures, and a fraction of exactly 1.
  ExportJob whole(Request(clip, LAYOUT_FRONT, folder + "/whole.mp4", 0, 2));
  whole.Start();
  whole.Wait();
  EXPECT_EQ(whole.result(), EXPORT_DONE) << whole.error();
  EXPECT_EQ(whole.fraction(), 1.0);
  EXPECT_EQ(whole.summary().frames, 60);
}

// A negative time stands for unknown and shows dashes. Parts of a second round up, so 0.2 reads
// 00:01 and not 00:00. Minutes are not turned into hours: 3600 s reads 60:00.
TEST(ExportJob, TimeLeftReads) {
  EXPECT_EQ(FormatTimeLeft(-1), "--:--");
  EXPECT_EQ(FormatTimeLeft(0), "00:00");
  EXPECT_EQ(FormatTimeLeft(0.2), "00:01");
  EXPECT_EQ(FormatTimeLeft(61), "01:01");
  EXPECT_EQ(FormatTimeLeft(3600), "60:00");
}

}  // namespace
}  // namespace kavrin
