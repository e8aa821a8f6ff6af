#pragma once
// The figures burned into an exported picture: which texts a picture's time gives, and
// drawing them into a 4:2:0 picture.
#include <cstdint>
#include <string>
#include <vector>

#include "library/data_dir.h"

namespace kavrin {

enum OverlayBits {
  OVERLAY_TIME = 1,   // date and time
  OVERLAY_SPEED = 2,  // speed from the GPS fix of that second
  OVERLAY_GPS = 4,    // coordinates
  OVERLAY_G = 8,      // the three G-sensor values
  OVERLAY_ALL = 15,
};

// "time,speed,gps,g" (any subset, any order; "none" or empty for none) to bits; -1 for an
// unknown name.
int ParseOverlayList(const std::string& list);

// The lines for a picture at `t` seconds of the clip's front time line, one per figure in
// the order time, speed, gps, g. The time is the clip's start from its name plus the whole
// seconds; speed and position come from fix trunc(t), the G values from the picture's
// frame (text-stream clips) or the played fraction (header telemetry).
std::vector<std::string> OverlayLines(const ClipRecord& rec, double t, double frame_rate,
                                      int overlays);

// What the viewer's read-out shows for a fix speed: knots as rounded km/h where the
// recorder wrote knots, the number as written otherwise.
int OverlaySpeed(const ClipRecord& rec, double fix_speed);

// A 4:2:0 picture in memory (planes and their line sizes).
struct YuvPicture {
  std::uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  int stride[3] = {0, 0, 0};
  int width = 0, height = 0;
};

// Where the figures go: a dark box at the bottom left with one line per figure.
struct OverlayPlacement {
  int x = 0, y = 0, width = 0, height = 0;  // the box
  int line_height = 0;
  int pad = 0;
};
// Line height from the picture height, so the figures read the same at any size.
int OverlayLineHeight(int picture_height);
OverlayPlacement PlaceOverlay(int picture_width, int picture_height, int line_count, int box_width);

// Draws the lines (white on a dark box). Caches the rendered text between calls with the
// same lines, so a text that changes once a second costs little. Not thread-safe.
class OverlayPainter {
 public:
  OverlayPainter();
  ~OverlayPainter();
  OverlayPainter(const OverlayPainter&) = delete;
  OverlayPainter& operator=(const OverlayPainter&) = delete;

  // False when no font could be opened (nothing is drawn then).
  bool Paint(YuvPicture& pic, const std::vector<std::string>& lines);
  // The box of the last Paint.
  const OverlayPlacement& placement() const { return placement_; }

 private:
  bool Render(const std::vector<std::string>& lines, int picture_height);

  std::vector<std::string> cached_lines_;
  int cached_height_ = 0;
  std::vector<std::uint8_t> alpha_;  // coverage of the text, box-sized
  int alpha_width_ = 0, alpha_height_ = 0;
  OverlayPlacement placement_;
};

}  // namespace kavrin
