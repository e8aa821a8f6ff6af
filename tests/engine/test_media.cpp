/*
 * Produces a short synthetic recording by encoding generated pictures and a 440 Hz tone through
 * FFmpeg and muxing them into one container. WriteTestMedia opens the encoders first, then the
 * output file and its header, because the header is built from the stream parameters the open
 * functions fill in. After that each turn fills one frame, sends it to its encoder and lets
 * write_packets move finished packets to the muxer. An Output carries one stream's encoder,
 * reusable frame and clock through these steps.
 */
#include "tests/engine/test_media.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/support/test_tmp.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace kavrin::test {
namespace {

// Plain pointers without a destructor, so copies share the same FFmpeg objects. WriteTestMedia
// frees enc and frame; st belongs to fmt.
struct Output {
  const MediaSpec* spec = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* enc = nullptr;
  AVStream* st = nullptr;
  AVFrame* frame = nullptr;
  // Next pts in units of enc->time_base: pictures for video, samples per channel for sound.
  std::int64_t next = 0;
  int luma = 0;
  bool audio = false;
};

std::string err(const char* what, int r) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(r, buf, sizeof buf);
  return std::string(what) + ": " + buf;
}

int write_packets(Output& o) {
  AVPacket* pkt = av_packet_alloc();
  int r;
  while ((r = avcodec_receive_packet(o.enc, pkt)) == 0) {
    // The muxer may replace the stream's time base when it writes the header, so encoder ticks are
    // converted for each packet.
    av_packet_rescale_ts(pkt, o.enc->time_base, o.st->time_base);
    pkt->stream_index = o.st->index;
    r = av_interleaved_write_frame(o.fmt, pkt);
    if (r < 0) break;
  }
  av_packet_free(&pkt);
  // EAGAIN (the encoder wants more input) and EOF (it is fully drained) are the normal ends of the
  // loop; other codes are failures.
  return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? 0 : r;
}

std::string open_video(Output& o, AVFormatContext* fmt, const MediaSpec& s) {
  const AVCodec* c = avcodec_find_encoder_by_name(s.video_codec.c_str());
  if (!c) return "no encoder " + s.video_codec;
  o.st = avformat_new_stream(fmt, nullptr);
  o.enc = avcodec_alloc_context3(c);
  o.enc->width = s.width;
  o.enc->height = s.height;
  o.enc->time_base = AVRational{1, s.fps};
  o.enc->framerate = AVRational{s.fps, 1};
  o.enc->pix_fmt = AV_PIX_FMT_YUV420P;
  o.enc->gop_size = s.gop;
  o.enc->max_b_frames = s.b_frames;
  // Must be set before avcodec_open2, so that the codec headers land in extradata and are copied
  // into codecpar below.
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) o.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* opts = nullptr;
  if (s.video_codec == "libx264") {
    av_dict_set(&opts, "preset", "ultrafast", 0);
    // With b-adapt=0 x264 places B pictures in a fixed pattern rather than by content, and
    // b-pyramid=none keeps them from serving as references.
    av_dict_set(&opts, "x264-params", s.b_frames > 0 ? "log=-1:b-pyramid=none:b-adapt=0" : "log=-1",
                0);
  }
  int r = avcodec_open2(o.enc, c, &opts);
  av_dict_free(&opts);
  if (r < 0) return err("video encoder", r);
  avcodec_parameters_from_context(o.st->codecpar, o.enc);
  o.st->time_base = o.enc->time_base;
  o.st->avg_frame_rate = o.enc->framerate;
  o.frame = av_frame_alloc();
  o.frame->format = o.enc->pix_fmt;
  o.frame->width = s.width;
  o.frame->height = s.height;
  av_frame_get_buffer(o.frame, 0);
  return {};
}

std::string open_audio(Output& o, AVFormatContext* fmt, const MediaSpec& s) {
  const AVCodec* c = avcodec_find_encoder_by_name(s.audio_codec.c_str());
  if (!c) return "no encoder " + s.audio_codec;
  o.st = avformat_new_stream(fmt, nullptr);
  o.enc = avcodec_alloc_context3(c);
  o.enc->sample_rate = s.audio_rate;
  av_channel_layout_default(&o.enc->ch_layout, s.audio_channels);
  o.enc->sample_fmt = c->sample_fmts ? c->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  o.enc->time_base = AVRational{1, s.audio_rate};
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) o.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int r = avcodec_open2(o.enc, c, nullptr);
  if (r < 0) return err("audio encoder", r);
  avcodec_parameters_from_context(o.st->codecpar, o.enc);
  o.st->time_base = o.enc->time_base;
  o.frame = av_frame_alloc();
  o.frame->format = o.enc->sample_fmt;
  av_channel_layout_copy(&o.frame->ch_layout, &o.enc->ch_layout);
  o.frame->sample_rate = s.audio_rate;
  // A frame_size of 0, as PCM encoders report, means any length is accepted; 1024 samples are used
  // then.
  o.frame->nb_samples = o.enc->frame_size > 0 ? o.enc->frame_size : 1024;
  av_frame_get_buffer(o.frame, 0);
  o.audio = true;
  return {};
}

void fill_video(Output& o) {
  // The encoder may still hold a reference to the last picture's buffer; this gives the frame its
  // own copy before it is overwritten.
  av_frame_make_writable(o.frame);
  for (int y = 0; y < o.frame->height; y++)
    for (int x = 0; x < o.frame->width; x++)
      o.frame->data[0][y * o.frame->linesize[0] + x] = static_cast<std::uint8_t>(o.luma);
  // The chroma planes have half the size each way. Their values run from 128 to 135 and shift with
  // each picture: at x=2, y=5 of picture 3, 10 % 8 = 2 gives 130.
  for (int p = 1; p < 3; p++)
    for (int y = 0; y < o.frame->height / 2; y++)
      for (int x = 0; x < o.frame->width / 2; x++)
        o.frame->data[p][y * o.frame->linesize[p] + x] =
            static_cast<std::uint8_t>(128 + ((x + y + o.next) % 8));
  o.frame->pts = o.next++;
}

void fill_audio(Output& o, double amplitude) {
  av_frame_make_writable(o.frame);
  const int ch = o.enc->ch_layout.nb_channels;
  const auto fmt = static_cast<AVSampleFormat>(o.frame->format);
  for (int i = 0; i < o.frame->nb_samples; i++) {
    // The phase comes from the running sample count, so the tone continues without a click from
    // one frame to the next.
    double v = amplitude * std::sin(2 * M_PI * 440.0 * (o.next + i) / o.enc->sample_rate);
    for (int c = 0; c < ch; c++) {
      // Packed S16 interleaves the channels in data[0]; the planar formats keep one plane per
      // channel.
      if (fmt == AV_SAMPLE_FMT_S16)
        reinterpret_cast<std::int16_t*>(o.frame->data[0])[i * ch + c] =
            static_cast<std::int16_t>(v * 32767);
      else if (fmt == AV_SAMPLE_FMT_FLTP)
        reinterpret_cast<float*>(o.frame->data[c])[i] = static_cast<float>(v);
      else if (fmt == AV_SAMPLE_FMT_S16P)
        reinterpret_cast<std::int16_t*>(o.frame->data[c])[i] = static_cast<std::int16_t>(v * 32767);
    }
  }
  o.frame->pts = o.next;
  o.next += o.frame->nb_samples;
}

// Seconds of media already sent to the encoder, which makes streams with different clocks
// comparable.
double time_of(const Output& o) {
  return o.audio ? double(o.next) / o.enc->sample_rate : double(o.next) / o.spec->fps;
}

}  // namespace

int StreamLuma(int n) { return n == 0 ? 60 : 180; }

std::string TempDir() {
  const std::filesystem::path dir = TestTmpRoot();
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string WriteTestMedia(const std::string& path, const MediaSpec& s) {
  AVFormatContext* fmt = nullptr;
  int r = avformat_alloc_output_context2(&fmt, nullptr, s.container.c_str(), path.c_str());
  if (r < 0 || !fmt) return err("output", r);
  std::vector<Output> outs;
  std::string e;
  auto add_video = [&](int n) {
    Output o;
    o.spec = &s;
    o.luma = StreamLuma(n);
    o.fmt = fmt;
    if (e.empty()) e = open_video(o, fmt, s);
    outs.push_back(o);
  };
  // The order of these additions fixes the stream indexes: front, sound if wanted, rear. An Output
  // is stored even when opening fails, so the cleanup below reaches whatever was allocated.
  add_video(0);
  if (s.audio_channels > 0) {
    Output o;
    o.spec = &s;
    o.fmt = fmt;
    if (e.empty()) e = open_audio(o, fmt, s);
    outs.push_back(o);
  }
  if (s.video_streams > 1) add_video(1);
  if (e.empty() && !(fmt->oformat->flags & AVFMT_NOFILE)) {
    r = avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) e = err("open file", r);
  }
  if (e.empty()) {
    r = avformat_write_header(fmt, nullptr);
    if (r < 0) e = err("header", r);
  }
  if (e.empty()) {
    // Always feed the stream that is furthest behind, so the file interleaves.
    for (;;) {
      Output* o = nullptr;
      // The 1e-9 keeps rounding from adding a picture: 2 s at 30 fps ends after 60. Sound stops on
      // a whole frame, so 2 s at 48000 Hz in 1024-sample frames takes 94 frames, 96256 samples. On
      // a tie the earlier stream goes first.
      for (auto& c : outs)
        if (time_of(c) < s.seconds - 1e-9 && (!o || time_of(c) < time_of(*o))) o = &c;
      if (!o) break;
      if (o->audio)
        fill_audio(*o, s.tone_amplitude);
      else
        fill_video(*o);
      if (avcodec_send_frame(o->enc, o->frame) < 0 || write_packets(*o) < 0) {
        e = "encode";
        break;
      }
    }
    // A null frame starts draining, which releases pictures the encoder held back, such as those
    // around B pictures. This has to come before the trailer.
    for (auto& o : outs) {
      avcodec_send_frame(o.enc, nullptr);
      write_packets(o);
    }
    av_write_trailer(fmt);
  }
  for (auto& o : outs) {
    av_frame_free(&o.frame);
    avcodec_free_context(&o.enc);
  }
  // Closed while fmt still exists, since pb is reached through it; pb is null when an encoder or
  // the file could not be opened.
  if (fmt->pb && !(fmt->oformat->flags & AVFMT_NOFILE)) avio_closep(&fmt->pb);
  avformat_free_context(fmt);
  return e;
}

}  // namespace kavrin::test
