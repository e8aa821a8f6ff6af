#pragma once
// What an independent reader sees in an exported file: ffprobe's view of the streams, the
// order of the top-level MP4 boxes, and decoded pictures to compare regions of.
#include <cstdint>
#include <string>
#include <vector>

#include "export/export_overlay.h"

namespace kavrin::test {

struct ProbedStream {
  std::string codec_type, codec_name;
  int width = 0, height = 0;
  int sample_rate = 0, channels = 0;
  int frames = 0;  // decoded by ffprobe (-count_frames)
  double duration = 0;
};
struct Probe {
  bool ok = false;
  std::string format_name;
  std::vector<ProbedStream> streams;
  const ProbedStream* Find(const std::string& type) const;
};
Probe FfprobeFile(const std::string& path);

// Four-character types of the top-level boxes of an MP4 file, in file order.
std::vector<std::string> TopLevelBoxes(const std::string& path);

// An RGB picture.
struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint8_t> px;  // width * height * 3
  const std::uint8_t* at(int x, int y) const {
    return &px[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};
// Every picture of a video stream (`stream_index` < 0: the first video stream), scaled to
// width x height when those are given.
std::vector<Rgb> DecodePictures(const std::string& path, int stream_index = -1, int width = 0,
                                int height = 0);

struct Region {
  int x, y, width, height;
};
// Mean absolute difference per channel value over a region of two same-sized pictures.
double MeanDiff(const Rgb& a, const Rgb& b, const Region& r);
// Mean of each colour over a region.
void MeanColour(const Rgb& a, const Region& r, double out[3]);
// Index of the candidate closest to `picture` over `r`.
int ClosestPicture(const Rgb& picture, const std::vector<Rgb>& candidates, const Region& r);

// A packed 4:2:0 buffer of width x height (even) seen as the painter's picture.
YuvPicture WrapYuv420(std::vector<std::uint8_t>& buffer, int width, int height);

// `plain` with `lines` drawn by the overlay painter through the same 4:2:0 round trip as an
// export, i.e. how the figures should look on that picture (all black when no font opens).
Rgb WithFigures(const Rgb& plain, const std::vector<std::string>& lines);

}  // namespace kavrin::test
