// CPU time of exporting 60 s of both 1080p cameras side by side against the ffmpeg tool doing
// the same (both pictures stacked, libx264 preset fast CRF 23 with a key picture every 2 s,
// AAC at 64 kbit/s a channel, moov first): kavrin_export_bench [CLIP] (default: a generated
// 60 s clip). The goal is a ratio of at most 1.1. A second run with every figure burned in
// shows what the overlays cost.
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "bench/engine/bench_common.h"
#include "export/video_export.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace kavrin;

namespace {

// Measures one export inside this process, taking CPU time as the difference of two RUSAGE_SELF
// readings, so earlier work is not counted. A failed export prints its error and still returns the
// time spent up to then.
bench::Usage ExportOnce(const ClipRecord& rec, int overlays, const std::string& out,
                        ExportSummary* summary) {
  ExportRequest req;
  req.record = &rec;
  req.from = 0;
  // So large an upper bound means the clip's length need not be known here.
  req.to = 1e9;
  req.layout = LAYOUT_SIDE_BY_SIDE;
  req.overlays = overlays;
  req.out_path = out;
  // The output names are fixed, so a file from an earlier run may already be there.
  req.overwrite = true;
  rusage r0{}, r1{};
  getrusage(RUSAGE_SELF, &r0);
  const double t0 = bench::Now();
  std::string error;
  const int rc = ExportVideo(req, nullptr, nullptr, summary, &error);
  bench::Usage u;
  u.wall_s = bench::Now() - t0;
  getrusage(RUSAGE_SELF, &r1);
  u.cpu_s = bench::CpuSeconds(r1) - bench::CpuSeconds(r0);
  // This is the peak of the process since it started, not of this export alone. A later call can
  // therefore never report less than an earlier one.
  u.peak_rss_kb = r1.ru_maxrss;
  if (rc != EXPORT_DONE) std::fprintf(stderr, "export failed: %s\n", error.c_str());
  return u;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string clip = argc > 1 ? argv[1] : bench::TwoCameraClip(60);
  if (clip.empty()) return 1;
  // Applies to the FFmpeg libraries in this process; the ffmpeg tool runs as a separate process
  // with its own log level.
  av_log_set_level(AV_LOG_ERROR);
  // The record is filled in by hand, so a CLIP given as argument must have the layout of the
  // generated one: front video in stream 0, sound in 1, rear video in 2, at 30 pictures per
  // second. The ffmpeg command below relies on the same stream numbers.
  ClipRecord rec;
  rec.front_path = clip;
  rec.container = 3;
  rec.video_stream_count = 2;
  rec.video_streams[0] = {0, -1, 30};
  rec.video_streams[1] = {2, -1, 30};
  rec.year = 2024;
  rec.month = rec.day = 1;

  // The settings follow from the clip: 60 pictures between key pictures at 30 per second make 2 s,
  // and 128k over two sound channels makes 64 kbit/s each.
  const bench::Usage ff = bench::RunMeasured({"ffmpeg",
                                              "-nostdin",
                                              "-y",
                                              "-i",
                                              clip,
                                              "-filter_complex",
                                              "[0:0][0:2]hstack=inputs=2[v]",
                                              "-map",
                                              "[v]",
                                              "-map",
                                              "0:1",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "fast",
                                              "-crf",
                                              "23",
                                              "-g",
                                              "60",
                                              "-pix_fmt",
                                              "yuv420p",
                                              "-c:a",
                                              "aac",
                                              "-b:a",
                                              "128k",
                                              "-movflags",
                                              "+faststart",
                                              "bench-data/export_ffmpeg.mp4"});
  ExportSummary plain, figures;
  // The exports run one after the other, once ffmpeg has finished, so the three never compete for
  // processors. Only the overlays and the output file differ between these two.
  const bench::Usage ours = ExportOnce(rec, 0, "bench-data/export_kavrin.mp4", &plain);
  const bench::Usage burned =
      ExportOnce(rec, OVERLAY_ALL, "bench-data/export_figures.mp4", &figures);

  std::printf("clip %s\n", clip.c_str());
  // The picture size comes from the summary of the plain export, because `RunMeasured` returns
  // only times and memory.
  std::printf("ffmpeg  side by side %dx%d: wall %.2f s, cpu %.2f s, peak rss %ld MiB\n",
              plain.width, plain.height, ff.wall_s, ff.cpu_s, ff.peak_rss_kb / 1024);
  std::printf("kavrin  side by side, %d pictures: wall %.2f s, cpu %.2f s, peak rss %ld MiB\n",
              plain.frames, ours.wall_s, ours.cpu_s, ours.peak_rss_kb / 1024);
  std::printf("kavrin  with all figures: wall %.2f s, cpu %.2f s\n", burned.wall_s, burned.cpu_s);
  // Both ratios divide by the same ffmpeg run, so their difference is the cost of the overlays.
  // For example, 105 s and 120 s against 100 s give 1.050 and 1.200, an overlay cost of 0.150.
  std::printf("cpu ratio kavrin / ffmpeg: %.3f (goal <= 1.1); with figures %.3f\n",
              ours.cpu_s / ff.cpu_s, burned.cpu_s / ff.cpu_s);
  // The goal is only printed: a ratio above 1.1 does not change the exit status.
  return 0;
}
