#pragma once
// Writes small real recordings with FFmpeg's own encoders for the engine tests.
#include <string>

namespace kavrin::test {

struct MediaSpec {
  std::string container = "avi";        // avi, mp4, matroska
  std::string video_codec = "libx264";  // or mpeg4
  int width = 160;
  int height = 96;
  int fps = 30;
  double seconds = 2.0;
  int video_streams = 1;   // 2: front, audio (if any), rear — the recorder's order
  int audio_channels = 0;  // 0: no sound
  std::string audio_codec = "pcm_s16le";
  int audio_rate = 48000;
  int gop = 30;
  // B pictures between references (libx264); none of them is a reference itself.
  int b_frames = 0;
  double tone_amplitude = 0.5;  // of full scale
};

// Luma written into every pixel of video stream `n` (front 60, rear 180).
int StreamLuma(int n);

// Writes `spec` to `path`; returns an empty string or the failure.
std::string WriteTestMedia(const std::string& path, const MediaSpec& spec);

// Folder for temporary files of this run (KAVRIN_TEST_TMP or /tmp), created on demand.
std::string TempDir();

}  // namespace kavrin::test
