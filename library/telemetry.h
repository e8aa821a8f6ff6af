#pragma once
// GPS fixes and G-sensor samples of one clip.
#include <cstdint>
#include <string>
#include <vector>

namespace kavrin {

struct GpsFix {
  char status = 0;  // 'A' valid, 'V' void, 0 nothing written
  std::uint8_t is_rmc = 0;
  std::uint8_t filled = 0;  // 2 when the fix came from a text line
  double latitude = 0;      // degrees, north positive
  double longitude = 0;     // degrees, east positive
  double speed = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct GSample {
  float x = 0, y = 0, z = 0;
};

struct ClipTelemetry {
  int total_frames = 0;
  int frame_rate = 0;
  int gps_count = 0;
  std::vector<GpsFix> gps_fixes;  // exactly gps_count long once loaded
  int last_second = -1;           // second of the last text line read
  int text_stream_index = -1;
  std::vector<GSample> g_samples;  // exactly g_count long once loaded
  int g_count = 0;
};

// Fill the fixes and samples of a clip from its front file; nothing happens when the clip
// has fixes or samples already. A file that cannot be read gives no telemetry.
void LoadAviTelemetry(ClipTelemetry& t, const std::string& path);
// Also sets total_frames from the video track's sample table.
void LoadMovTelemetry(ClipTelemetry& t, const std::string& path);

}  // namespace kavrin
