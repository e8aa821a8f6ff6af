#pragma once
// Writes a piece of a clip, or of consecutive clips of a drive, as an ordinary video: H.264
// in MP4 (moov first, so it plays while it downloads), AAC sound from the front camera's
// track, the chosen layout, and the figures of each picture's own time burned in. No window
// code: the viewer and kavrin-cli share it.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "export/export_geometry.h"
#include "export/export_overlay.h"
#include "library/data_dir.h"

namespace kavrin {

enum ExportResult {
  EXPORT_DONE = 1,
  EXPORT_CANCELLED = 0,
  EXPORT_EXISTS = -1,        // the output file exists and may not be replaced
  EXPORT_BAD_INPUT = -2,     // the clip cannot be read
  EXPORT_NO_REAR = -3,       // the layout needs a rear picture the clip does not have
  EXPORT_BAD_RANGE = -4,     // the piece lies outside the clip or is empty
  EXPORT_CANNOT_WRITE = -5,  // the output cannot be created (read-only, no such folder)
  EXPORT_DISK_FULL = -6,     // the disk filled up while writing
  EXPORT_FAILED = -7,        // any other failure of the encoders or the writer
};

// Constant rate factors offered by the window (lower is better and bigger).
constexpr int kExportQualityHigh = 18;
constexpr int kExportQualityNormal = 23;
constexpr int kExportQualitySmall = 28;

// A stretch of one clip.
struct ExportPiece {
  const ClipRecord* record = nullptr;  // an AVI clip with its telemetry loaded
  double from = 0, to = 0;             // seconds of its front time line; to is excluded
};

struct ExportRequest {
  // One clip's piece, or (when `pieces` is not empty) stretches of consecutive clips written
  // one after the other as one video.
  const ClipRecord* record = nullptr;
  double from = 0, to = 0;
  std::vector<ExportPiece> pieces;
  ExportLayout layout = LAYOUT_FRONT;
  int overlays = 0;  // OverlayBits
  std::string out_path;
  bool overwrite = false;  // replace an existing file (only after the user said so)
  int quality = kExportQualityNormal;
  double rear_offset = 0;  // seconds added to a rear time stamp to find the front time
};

struct ExportSummary {
  int frames = 0;
  int width = 0, height = 0;
  double frame_rate = 0;
  double duration = 0;  // seconds of pictures written
  bool audio = false;
};

// The stretches of a request, the one-clip form as a single one.
std::vector<ExportPiece> PiecesOf(const ExportRequest& request);

// Called from the exporting thread with the share of the piece done so far (0..1).
using ExportProgressFn = std::function<void(double fraction)>;

// Runs the whole export on the calling thread. A set `cancel` stops it at the next picture.
// Whatever the result, only EXPORT_DONE leaves a file at out_path (and then a complete one);
// `error` gets a sentence for the user otherwise.
int ExportVideo(const ExportRequest& request, const ExportProgressFn& progress,
                const std::atomic<bool>* cancel, ExportSummary* summary, std::string* error);

}  // namespace kavrin
