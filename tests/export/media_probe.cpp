/*
 * Looks into an exported file in three independent ways and compares what it finds. ffprobe's JSON
 * becomes a Probe with one entry per stream, the file's top-level boxes are listed by walking
 * their sizes, and libav decodes one video stream into RGB pictures. Those pictures are then
 * measured region by region, against each other or against a list to find the closest. WithFigures
 * makes a picture to compare with by running OverlayPainter on a plain one, wrapped as YUV.
 */
#include "tests/export/media_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace kavrin::test {
namespace {

// Neither a failed start nor the exit status is reported: an empty or broken text is left for the
// caller's parser to reject.
std::string Shell(const std::string& cmd) {
  std::string out;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// ffprobe writes some numbers as JSON numbers, such as width, and others as strings, such as
// duration. A missing key, like width on an audio stream, reads 0.
double Number(const nlohmann::json& j, const char* key) {
  if (!j.contains(key)) return 0;
  const auto& v = j[key];
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return std::atof(v.get<std::string>().c_str());
  return 0;
}

}  // namespace

// The first match wins. The pointer leads into streams, so it holds only while this Probe lives
// and streams is unchanged.
const ProbedStream* Probe::Find(const std::string& type) const {
  for (const auto& s : streams)
    if (s.codec_type == type) return &s;
  return nullptr;
}

// -count_frames makes ffprobe decode the streams, so frames is what can really be read and not
// what the header claims.
Probe FfprobeFile(const std::string& path) {
  Probe p;
  const std::string out = Shell(
      "ffprobe -v error -count_frames -show_entries "
      "format=format_name:stream=codec_type,codec_name,width,height,sample_rate,channels,"
      "nb_read_frames,duration -of json '" +
      path + "'");
  auto j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded() || !j.contains("streams")) return p;
  p.ok = true;
  if (j.contains("format")) p.format_name = j["format"].value("format_name", "");
  for (const auto& s : j["streams"]) {
    ProbedStream ps;
    ps.codec_type = s.value("codec_type", "");
    ps.codec_name = s.value("codec_name", "");
    ps.width = static_cast<int>(Number(s, "width"));
    ps.height = static_cast<int>(Number(s, "height"));
    ps.sample_rate = static_cast<int>(Number(s, "sample_rate"));
    ps.channels = static_cast<int>(Number(s, "channels"));
    ps.frames = static_cast<int>(Number(s, "nb_read_frames"));
    ps.duration = Number(s, "duration");
    p.streams.push_back(ps);
  }
  return p;
}

// A box opens with a 4-byte big-endian size, header included, and a 4-byte name, so adding the
// size leads to the next box: a first box of 32 bytes puts the second at 32.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  std::uint64_t at = 0;
  for (;;) {
    unsigned char h[16];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(h), 8)) break;
    std::uint64_t size = (std::uint64_t(h[0]) << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
    out.emplace_back(reinterpret_cast<char*>(h + 4), 4);
    // Size 1 means that the real size follows the name as 8 bytes.
    if (size == 1) {
      if (!in.read(reinterpret_cast<char*>(h + 8), 8)) break;
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | h[i];
    }
    // Size 0 means a box that runs to the end of the file; going on from it would read the same
    // box for ever. Its name is already listed.
    if (size < 8) break;
    at += size;
  }
  return out;
}

// A negative stream_index picks the best video stream, and a width or height of 0 keeps the
// decoded size. A file that cannot be opened or has no video gives no pictures.
std::vector<Rgb> DecodePictures(const std::string& path, int stream_index, int width, int height) {
  std::vector<Rgb> out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  if (stream_index < 0)
    stream_index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream_index < 0) {
    avformat_close_input(&fmt);
    return out;
  }
  AVStream* st = fmt->streams[stream_index];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, st->codecpar);
  avcodec_open2(dec, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  SwsContext* sws = nullptr;
  // One packet may yield no picture or several, so this empties the decoder after each send.
  auto take = [&] {
    while (avcodec_receive_frame(dec, f) == 0) {
      Rgb pic;
      pic.width = width > 0 ? width : f->width;
      pic.height = height > 0 ? height : f->height;
      pic.px.resize(static_cast<std::size_t>(pic.width) * pic.height * 3);
      sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                 pic.width, pic.height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr);
      std::uint8_t* dst[4] = {pic.px.data(), nullptr, nullptr, nullptr};
      int stride[4] = {pic.width * 3, 0, 0, 0};
      sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
      out.push_back(std::move(pic));
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == stream_index) {
      avcodec_send_packet(dec, pkt);
      take();
    }
    av_packet_unref(pkt);
  }
  // The null packet starts the flush; without it, pictures the decoder still holds back would be
  // missing from the end.
  avcodec_send_packet(dec, nullptr);
  take();
  sws_freeContext(sws);
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&fmt);
  return out;
}

// Mean over pixels and channels, 0 to 255: a single pixel (10, 20, 30) against (13, 20, 24) gives
// (3 + 0 + 6) / 3 = 3. An empty region gives 0, the same as equal pictures.
double MeanDiff(const Rgb& a, const Rgb& b, const Region& r) {
  double sum = 0;
  long n = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
        ++n;
      }
  return n ? sum / n : 0;
}

void MeanColour(const Rgb& a, const Region& r, double out[3]) {
  double sum[3] = {0, 0, 0};
  long n = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += a.at(x, y)[c];
  for (int c = 0; c < 3; ++c) out[c] = n ? sum[c] / n : 0;
}

// The comparison is strict, so the first of equal candidates wins. -1 means there were no
// candidates.
int ClosestPicture(const Rgb& picture, const std::vector<Rgb>& candidates, const Region& r) {
  int best = -1;
  double best_diff = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const double d = MeanDiff(picture, candidates[i], r);
    if (d < best_diff) {
      best_diff = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The planes point into buffer, which must outlive the picture and not be resized meanwhile. Width
// and height must be even. For 320x240 the buffer is 115200 bytes and the chroma planes start at
// 76800 and 96000.
YuvPicture WrapYuv420(std::vector<std::uint8_t>& buffer, int width, int height) {
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  buffer.resize(luma * 3 / 2);
  YuvPicture pic;
  pic.plane[0] = buffer.data();
  pic.plane[1] = buffer.data() + luma;
  pic.plane[2] = buffer.data() + luma + luma / 4;
  pic.stride[0] = width;
  pic.stride[1] = pic.stride[2] = width / 2;
  pic.width = width;
  pic.height = height;
  return pic;
}

// The exported picture with `lines` drawn by the painter, as the figures should look.
Rgb WithFigures(const Rgb& plain, const std::vector<std::string>& lines) {
  const int w = plain.width, h = plain.height;
  std::vector<std::uint8_t> yuv;
  YuvPicture pic = test::WrapYuv420(yuv, w, h);
  SwsContext* to = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUV420P, SWS_POINT,
                                  nullptr, nullptr, nullptr);
  // The round trip through 4:2:0 can also shift colours outside the figures, so a match to the
  // byte is not to be expected.
  SwsContext* back = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB24, SWS_POINT,
                                    nullptr, nullptr, nullptr);
  const std::uint8_t* src[4] = {plain.px.data(), nullptr, nullptr, nullptr};
  int src_stride[4] = {w * 3, 0, 0, 0};
  sws_scale(to, src, src_stride, 0, h, pic.plane, pic.stride);
  OverlayPainter painter;
  const bool painted = painter.Paint(pic, lines);
  Rgb out = plain;
  std::uint8_t* dst[4] = {out.px.data(), nullptr, nullptr, nullptr};
  const std::uint8_t* planes[4] = {pic.plane[0], pic.plane[1], pic.plane[2], nullptr};
  // If painting fails the result is all black, so that a comparison does not pass on the plain
  // picture.
  if (painted)
    sws_scale(back, planes, pic.stride, 0, h, dst, src_stride);
  else
    out.px.assign(out.px.size(), 0);
  sws_freeContext(to);
  sws_freeContext(back);
  return out;
}

}  // namespace kavrin::test
