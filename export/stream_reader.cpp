/*
 * Reads one chosen stream of a media file through FFmpeg and hands out its decoded frames one
 * after another. Open comes first: it picks the stream, tells the demuxer to drop the others and
 * starts a decoder. SeekTo can then jump near a time, and each Next call feeds packets until the
 * decoder gives a frame or has been drained, after which Next stays false. TimeOf places a frame
 * on the file's own time line.
 */
#include "export/stream_reader.h"

#include <cmath>

namespace kavrin {

StreamReader::StreamReader() = default;

StreamReader::~StreamReader() {
  av_packet_free(&pkt_);
  avcodec_free_context(&dec_);
  avformat_close_input(&fmt_);
}

bool StreamReader::Open(const std::string& path, int stream_index, AVMediaType type,
                        std::string* why) {
  if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0) {
    *why = path + " cannot be opened.";
    return false;
  }
  if (avformat_find_stream_info(fmt_, nullptr) < 0) {
    *why = path + " cannot be read.";
    return false;
  }
  if (stream_index < 0) stream_index = av_find_best_stream(fmt_, type, -1, -1, nullptr, 0);
  if (stream_index < 0 || stream_index >= static_cast<int>(fmt_->nb_streams) ||
      fmt_->streams[stream_index]->codecpar->codec_type != type) {
    *why = path + " has no such stream.";
    return false;
  }
  index_ = stream_index;
  AVStream* st = fmt_->streams[index_];
  // Only this stream's packets are wanted; the demuxer drops the rest early.
  for (unsigned i = 0; i < fmt_->nb_streams; ++i)
    fmt_->streams[i]->discard = static_cast<int>(i) == index_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  dec_ = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!dec_ || avcodec_parameters_to_context(dec_, st->codecpar) < 0) {
    *why = path + ": no decoder for its stream.";
    return false;
  }
  dec_->pkt_timebase = st->time_base;
  if (avcodec_open2(dec_, codec, nullptr) < 0) {
    *why = path + ": the decoder did not start.";
    return false;
  }
  pkt_ = av_packet_alloc();
  return pkt_ != nullptr;
}

void StreamReader::SeekTo(double seconds) {
  if (seconds <= 0 || !fmt_) return;
  AVStream* st = fmt_->streams[index_];
  // Seconds become ticks of the stream's time base, so 2.5 s at 1/1000 s per tick gives 2500. The
  // backward flag asks for a key frame at or before that tick, and the flush drops what the
  // decoder held from the old place.
  const std::int64_t ts = static_cast<std::int64_t>(seconds / av_q2d(st->time_base));
  if (av_seek_frame(fmt_, index_, ts, AVSEEK_FLAG_BACKWARD) >= 0) avcodec_flush_buffers(dec_);
}

bool StreamReader::Next(AVFrame* out) {
  if (!dec_ || ended_) return false;
  av_frame_unref(out);
  for (;;) {
    // Frames are taken out before new packets go in, because the decoder may still hold some from
    // earlier packets.
    int rc = avcodec_receive_frame(dec_, out);
    if (rc == 0) {
      last_time_ = TimeOf(out);
      return true;
    }
    if (rc == AVERROR_EOF) {
      ended_ = true;
      return false;
    }
    // EAGAIN, or a damaged picture: either way the next packet comes next.
    if (flushing_) {
      ended_ = true;
      return false;
    }
    rc = av_read_frame(fmt_, pkt_);
    if (rc < 0) {
      // Only an error of the file's input sets failed_; another read failure ends the stream like
      // its normal end.
      if (rc != AVERROR_EOF && fmt_->pb && fmt_->pb->error < 0) failed_ = true;
      flushing_ = true;
      // The null packet makes the decoder give out the frames it still holds back.
      avcodec_send_packet(dec_, nullptr);
      continue;
    }
    if (pkt_->stream_index == index_) avcodec_send_packet(dec_, pkt_);
    av_packet_unref(pkt_);
  }
}

double StreamReader::TimeOf(const AVFrame* frame) const {
  const AVStream* st = fmt_->streams[index_];
  std::int64_t ts = frame->best_effort_timestamp;
  if (ts == AV_NOPTS_VALUE) ts = frame->pts;
  if (ts == AV_NOPTS_VALUE) return last_time_ < 0 ? 0 : last_time_;
  double t = ts * av_q2d(st->time_base);
  // start_time counts microseconds: with 500000 there, a stream time of 2.5 s becomes 2.0 s.
  if (fmt_->start_time != AV_NOPTS_VALUE) t -= fmt_->start_time / double(AV_TIME_BASE);
  return t;
}

double StreamReader::FrameRate(int fallback) const {
  const AVStream* st = fmt_->streams[index_];
  AVRational r = st->avg_frame_rate;
  if (r.num <= 0 || r.den <= 0) r = st->r_frame_rate;
  if (r.num > 0 && r.den > 0) return av_q2d(r);
  return fallback > 0 ? fallback : 30;
}

double StreamReader::Duration() const {
  const AVStream* st = fmt_->streams[index_];
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    return st->duration * av_q2d(st->time_base);
  if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
    return fmt_->duration / double(AV_TIME_BASE);
  return 0;
}

int StreamReader::width() const { return dec_ ? dec_->width : 0; }
int StreamReader::height() const { return dec_ ? dec_->height : 0; }

}  // namespace kavrin
