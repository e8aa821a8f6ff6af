// kavrin-cli export-video CLIP|CARD --drive N --from T --to T --layout front|rear|sbs|pip
//   --overlay time,speed,gps,g --out FILE.mp4 [--json]: a piece of a clip, or of drive N of a
// card (numbered as `kavrin-cli drives` lists them, times from the drive's start), as an MP4
// video, written by the same engine as the viewer's export window. Progress goes to standard
// error: a bar on a terminal, one line per percent otherwise. Ctrl+C cancels and leaves no
// file.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/cli_command.h"
#include "cli/library_clips.h"
#include "cli/name_text.h"
#include "export/drive_piece.h"
#include "export/export_job.h"
#include "export/video_export.h"
#include "library/drives.h"
#include "platform/settings.h"

extern "C" {
#include <libavutil/log.h>
}

namespace kavrin::cli {
namespace {

// Exports a time range of one clip, or of a numbered drive on a card, to a video file and reports
// how it went. The options are parsed into one Options object, and RunExportVideo turns that into
// an ExportRequest: a single record for a clip, or a list of pieces for a drive. Times, overlays
// and clips are checked first, so a bad one ends the command before ExportVideo is called. During
// the export ProgressOut shows how far it is, and g_cancel, set by the signal handler, asks it to
// stop. The result code then decides the report and the exit code.
std::atomic<bool> g_cancel{false};
// Does nothing but one atomic store, because a signal can arrive in the middle of any call and
// printing or freeing here could deadlock. The export ends later, when ExportVideo looks at the
// flag.
extern "C" void OnInterrupt(int) { g_cancel.store(true); }

// "90", "12.5", "1:30", "0:01:30.5" to seconds; nullopt when not a time.
std::optional<double> ParseTime(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double total = 0;
  std::size_t at = 0;
  int parts = 0;
  // The test is <= and not <, so that a text ending in a colon gets one more round: for "1:" the
  // last part starts at 2, which is the size, comes out empty and is refused.
  while (at <= text.size()) {
    const std::size_t colon = text.find(':', at);
    const std::string part =
        text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    // An empty part refuses ":30" and "1::30", and the counter refuses a fourth part, so hours are
    // the largest unit.
    if (part.empty() || ++parts > 3) return std::nullopt;
    std::size_t used = 0;
    double v;
    try {
      v = std::stod(part, &used);
    } catch (...) {
      // stod throws both for text that is no number and for one too large for a double; either way
      // it is not a time.
      return std::nullopt;
    }
    // stod stops quietly at the first character it cannot use, so the length check is what refuses
    // "12s". It also takes a sign, which is ruled out here for each part.
    if (used != part.size() || v < 0 || part[0] == '+') return std::nullopt;
    // Each further part moves the earlier ones up by a factor of 60: "0:01:30.5" gives 0, then 0 *
    // 60 + 1 = 1, then 1 * 60 + 30.5 = 90.5 seconds.
    total = total * 60 + v;
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return total;
}

// The command line as typed: times and names stay text until RunExportVideo parses them, so that
// it can print its own messages. An empty "to" means up to the end.
struct Options {
  std::string clip, from = "0", to, layout = "front", overlay = "none", out;
  int quality = kExportQualityNormal;
  std::optional<int> drive;  // none: CLIP is one clip
  bool overwrite = false, json = false;
  // Empty when the option is not given, which is different from 0: empty takes the stored setting,
  // 0 overrides it with no shift.
  std::optional<double> rear_offset;
};

// Any unknown name falls back to the front layout. The option's IsMember check lets only the four
// listed names through, so here that case is just "front". A new layout needs an entry in that
// check, here and in LayoutName.
ExportLayout LayoutOf(const std::string& name) {
  if (name == "rear") return LAYOUT_REAR;
  if (name == "sbs") return LAYOUT_SIDE_BY_SIDE;
  if (name == "pip") return LAYOUT_PICTURE_IN_PICTURE;
  return LAYOUT_FRONT;
}

// The reverse of LayoutOf, so that the JSON report gives back the same word the user typed.
const char* LayoutName(ExportLayout l) {
  switch (l) {
    case LAYOUT_REAR:
      return "rear";
    case LAYOUT_SIDE_BY_SIDE:
      return "sbs";
    case LAYOUT_PICTURE_IN_PICTURE:
      return "pip";
    default:
      return "front";
  }
}

// These words are the "result" field of the JSON report, so scripts may compare them. A code
// without a case of its own is reported as "failed".
const char* ResultName(int rc) {
  switch (rc) {
    case EXPORT_DONE:
      return "done";
    case EXPORT_CANCELLED:
      return "cancelled";
    case EXPORT_EXISTS:
      return "exists";
    case EXPORT_NO_REAR:
      return "no-rear";
    case EXPORT_BAD_RANGE:
      return "bad-range";
    case EXPORT_CANNOT_WRITE:
      return "cannot-write";
    case EXPORT_DISK_FULL:
      return "disk-full";
    case EXPORT_BAD_INPUT:
      return "bad-input";
    default:
      return "failed";
  }
}

// Progress on standard error: a bar redrawn in place on a terminal, plain lines for logs.
class ProgressOut {
 public:
  // The clock starts at construction, so the object is made right before the export; otherwise the
  // time spent loading clips would spoil the estimate of the time left.
  ProgressOut() : tty_(::isatty(2) == 1), start_(std::chrono::steady_clock::now()) {}
  // Takes the finished share as a fraction from 0 to 1 and may be called as often as the export
  // likes, since output appears only when the whole percent changes.
  void Show(double f) {
    // The cast cuts off the fraction, so 0.999 still shows 99 and the line is not closed before
    // the work reaches 100.
    const int percent = static_cast<int>(f * 100);
    if (percent == last_) return;
    last_ = percent;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Assumes the rest runs at the average speed so far: 10 s spent at 0.25 gives 10 * 0.75 / 0.25
    // = 30 s left. Below 2 percent the sample is too small, and at 0 it would divide by zero, so
    // -1 is passed instead.
    const std::string left = FormatTimeLeft(f >= 0.02 ? spent * (1 - f) / f : -1);
    if (tty_) {
      char bar[31];
      // Scales percent to the 30 cells in whole numbers: 50 percent fills 15, and 99 percent fills
      // 29, so the bar is full only at 100.
      const int filled = percent * 30 / 100;
      for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '.';
      bar[30] = 0;
      // The carriage return without a newline makes the next call draw over this bar.
      std::fprintf(stderr, "\r[%s] %3d%%  %s left", bar, percent, left.c_str());
      if (percent >= 100) std::fputc('\n', stderr);
    } else {
      std::fprintf(stderr, "export-video: %d%% (%s left)\n", percent, left.c_str());
    }
    std::fflush(stderr);
  }
  // Closes a bar that stopped short of 100, so that an error message starts on its own line.
  // Nothing is needed if no bar was drawn or if Show already wrote the newline at 100.
  void End() {
    if (tty_ && last_ >= 0 && last_ < 100) std::fputc('\n', stderr);
  }

 private:
  bool tty_;
  int last_ = -1;
  std::chrono::steady_clock::time_point start_;
};

// Returns kExitUsage for arguments that make no sense, including a range that does not fit the
// drive, and kExitUnusable when a clip, a drive or the export itself fails.
int RunExportVideo(const Options& o) {
  const int overlays = ParseOverlayList(o.overlay);
  if (overlays < 0) {
    std::fprintf(stderr, "kavrin-cli export-video: --overlay takes time,speed,gps,g or none\n");
    return kExitUsage;
  }
  const auto from = ParseTime(o.from);
  // Without --to the end is set to 1e12 seconds, far past any recording, which stands for "up to
  // the end" and also passes the order check below.
  const auto to = o.to.empty() ? std::optional<double>(1e12) : ParseTime(o.to);
  if (!from || !to) {
    std::fprintf(stderr, "kavrin-cli export-video: times are seconds or [HH:]MM:SS\n");
    return kExitUsage;
  }
  if (*to <= *from) {
    std::fprintf(stderr, "kavrin-cli export-video: --to must come after --from\n");
    return kExitUsage;
  }
  // Lives until the function returns, so it outlasts the export that uses the records loaded
  // through it.
  DataDirStruct lib;
  std::vector<std::string> keys;
  std::string error;
  ExportRequest req;
  // With --drive: the stretches of the drive's clips that the piece covers.
  std::vector<std::string> stretch_paths;
  if (o.drive) {
    if (!CollectClips(lib, o.clip, &keys, &error)) {
      std::fprintf(stderr, "kavrin-cli export-video: %s\n", error.c_str());
      return kExitUnusable;
    }
    DriveBook book;
    {
      DiagnosticsToStderr quiet;
      book = BuildDriveBook(lib, false);
    }
    const int n = *o.drive;
    // The test comes before n - 1 is used as an index, so neither 0 nor a number past the last
    // drive reaches the vector.
    if (n < 1 || n > static_cast<int>(book.drives.size())) {
      std::fprintf(stderr,
                   "kavrin-cli export-video: there is no drive %d (%zu drives, numbered from 1)\n",
                   n, book.drives.size());
      return kExitUnusable;
    }
    const Drive& d = book.drives[n - 1];
    const auto stretches = PlanDriveTime(PieceClipsOf(book, n - 1), *from, *to, &error);
    if (stretches.empty()) {
      std::fprintf(stderr, "kavrin-cli export-video: drive %d: %s\n", n, error.c_str());
      return kExitUsage;
    }
    for (const PieceStretch& s : stretches) {
      // Two steps of indexing: s.clip is a position within the drive, and d.clips turns it into a
      // position in the book's list of all clips.
      const std::string& key = book.clips[d.clips[s.clip]].key;
      ClipRecord* rec;
      {
        DiagnosticsToStderr quiet;
        rec = lib.LoadClip(key);
      }
      if (!rec) {
        std::fprintf(stderr, "kavrin-cli export-video: %s cannot be read\n",
                     DisplayName(key).c_str());
        return kExitUnusable;
      }
      req.pieces.push_back({rec, s.from, s.to});
      // Filled in step with req.pieces, one path per piece, because the JSON report below reads
      // both with the same index.
      stretch_paths.push_back(rec->front_path);
    }
  } else {
    struct stat st;
    // Refuses a folder before CollectClips runs, so the message can point to --drive.
    if (::stat(AbsolutePath(o.clip).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "kavrin-cli export-video: %s is a folder; give one clip or --drive\n",
                   DisplayName(o.clip).c_str());
      return kExitUnusable;
    }
    if (!CollectClips(lib, o.clip, &keys, &error) || keys.size() != 1) {
      std::fprintf(stderr, "kavrin-cli export-video: %s\n", error.c_str());
      return kExitUnusable;
    }
    ClipRecord* rec;
    {
      DiagnosticsToStderr quiet;
      rec = lib.LoadClip(keys[0]);
    }
    if (!rec) {
      std::fprintf(stderr, "kavrin-cli export-video: %s cannot be read\n",
                   DisplayName(o.clip).c_str());
      return kExitUnusable;
    }
    // A single clip uses record and to, and pieces stays empty; the drive branch does the opposite
    // and carries the ends in its pieces.
    req.record = rec;
    req.to = *to;
  }
  // Set for both branches, and with --drive it counts from the drive's start, not from the start
  // of the first piece's clip.
  req.from = *from;
  req.layout = LayoutOf(o.layout);
  req.overlays = overlays;
  req.out_path = AbsolutePath(o.out);
  req.overwrite = o.overwrite;
  req.quality = o.quality;
  req.rear_offset = o.rear_offset ? *o.rear_offset : ReadRearCamSync();

  // The libraries' own chatter (stream probing, encoder statistics) only when debugging.
  if (!std::getenv("KAVRIN_DEBUG")) av_log_set_level(AV_LOG_ERROR);
  // Cleared before the handlers go in; the other way round, a Ctrl+C arriving between the two
  // would be wiped out and lost.
  g_cancel.store(false);
  auto old_int = std::signal(SIGINT, OnInterrupt);
  auto old_term = std::signal(SIGTERM, OnInterrupt);
  // A file-size limit turns into a write error that is reported, not a killed process.
  auto old_xfsz = std::signal(SIGXFSZ, SIG_IGN);
  ProgressOut bar;
  ExportSummary summary;
  // The callback holds a reference to bar and the request points into lib, so both must stay alive
  // until this call returns.
  const int rc = ExportVideo(
      req, [&bar](double f) { bar.Show(f); }, &g_cancel, &summary, &error);
  bar.End();
  // The earlier handlers come back once nothing watches g_cancel any more; with OnInterrupt still
  // in place, Ctrl+C would no longer end the process.
  std::signal(SIGINT, old_int);
  std::signal(SIGTERM, old_term);
  std::signal(SIGXFSZ, old_xfsz);

  if (o.json) {
    nlohmann::json out = {{"result", ResultName(rc)},
                          {"out", JsonName(req.out_path)},
                          {"layout", LayoutName(req.layout)},
                          {"from", req.from}};
    if (o.drive) {
      out["drive"] = *o.drive;
      nlohmann::json parts = nlohmann::json::array();
      for (std::size_t i = 0; i < req.pieces.size(); ++i)
        parts.push_back({{"clip", JsonName(stretch_paths[i])},
                         {"from", req.pieces[i].from},
                         {"to", req.pieces[i].to}});
      out["clips"] = parts;
    }
    // The figures are added only after a finished export; any other result carries the error text
    // in their place.
    if (rc == EXPORT_DONE) {
      out["frames"] = summary.frames;
      out["width"] = summary.width;
      out["height"] = summary.height;
      out["frame_rate"] = summary.frame_rate;
      out["duration"] = summary.duration;
      out["audio"] = summary.audio;
    } else {
      out["error"] = error;
    }
    PrintJson(out);
  } else if (rc == EXPORT_DONE) {
    std::printf("%s: %d pictures, %dx%d, %.3f s%s\n", DisplayName(req.out_path).c_str(),
                summary.frames, summary.width, summary.height, summary.duration,
                summary.audio ? ", with sound" : "");
  }
  // Reached with and without --json, so a failure, a cancelled export included, is also told on
  // standard error and keeps standard output for the report.
  if (rc == EXPORT_DONE) return kExitOk;
  std::fprintf(stderr, "kavrin-cli export-video: %s%s\n", error.c_str(),
               rc == EXPORT_EXISTS ? " Give --overwrite to replace it." : "");
  return kExitUnusable;
}

CommandRegistration export_video_command(
    "export-video", "Write a piece of a clip or drive as an MP4 video with the figures burned in",
    [](CLI::App& sub) {
      // Shared because the options write into this object while the command line is parsed, after
      // this function has returned; the returned callback keeps it alive until the run.
      auto o = std::make_shared<Options>();
      sub.add_option("CLIP", o->clip, "recording file; with --drive a card root, folder or clip")
          ->required();
      sub.add_option("--drive", o->drive,
                     "a piece of drive N (as `kavrin-cli drives` numbers them); times count "
                     "from the drive's start");
      sub.add_option("--from", o->from, "start: seconds or [HH:]MM:SS (default 0)");
      sub.add_option("--to", o->to,
                     "end, excluded: seconds or [HH:]MM:SS (default: clip or drive end)");
      sub.add_option("--layout", o->layout, "front, rear, sbs (side by side) or pip")
          ->check(CLI::IsMember({"front", "rear", "sbs", "pip"}));
      sub.add_option("--overlay", o->overlay, "figures to burn in: time,speed,gps,g or none");
      sub.add_option("--out", o->out, "output file (.mp4)")->required();
      sub.add_option("--quality", o->quality, "H.264 constant rate factor, 0..51 (default 23)")
          ->check(CLI::Range(0, 51));
      sub.add_option("--rear-offset", o->rear_offset,
                     "seconds added to rear times (default: the viewer's setting)");
      sub.add_flag("--overwrite", o->overwrite, "replace an existing output file");
      sub.add_flag("--json", o->json, "print the result as JSON");
      return [o]() { return RunExportVideo(*o); };
    });

}  // namespace
}  // namespace kavrin::cli
