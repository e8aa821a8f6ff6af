#pragma once
// Reads just enough of a clip's AVI header to know its frames, camera streams and
// telemetry; repairs interrupted recordings first (avi_repair.h).
#include <string>

namespace kavrin {

enum HeaderResult {
  HDR_OK = 0,
  HDR_NO_COUNT = 1,  // no frame count; the recorder's usual layout is assumed
  HDR_OPEN_FAILED = -1,
  HDR_NOT_RIFF = -2,
  HDR_EMPTY = -3,     // RIFF size 0
  HDR_UNUSABLE = -4,  // frames counted but no telemetry mark found
};

struct VideoStreamEntry {
  int stream_index = -1;
  int frame_count = -1;
  int frame_rate = 0;
};

struct HeaderInfo {
  int total_frames = 0;
  int video_stream_count = 0;
  VideoStreamEntry video_streams[2];
  int text_stream_index = -1;
  int header_telemetry = 0;
  // 1 when an interrupted file could not be repaired because it cannot be written, 2 when
  // the card refused or failed a write of the repair; such a file is read as it is.
  int write_protected = 0;
};

constexpr int kDefaultClipFrames = 1800;

// `path` names the repaired file afterwards when the reader gave it a new name.
int ReadClipHeader(std::string& path, int container, HeaderInfo* info);

const char* HeaderResultName(int result);

}  // namespace kavrin
