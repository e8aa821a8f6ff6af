#pragma once
// One stream of a file, decoded frame after frame; the export opens one per camera and one
// for the sound, so each reads at its own pace.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kavrin {

class StreamReader {
 public:
  StreamReader();
  ~StreamReader();
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  // `stream_index` < 0 takes the best stream of `type`.
  bool Open(const std::string& path, int stream_index, AVMediaType type, std::string* why);
  // Positions the reader at or before `seconds`; frames before it still come out and are
  // the caller's to drop.
  void SeekTo(double seconds);
  // The next decoded frame into `out`; false at the end of the stream or on a read error.
  bool Next(AVFrame* out);
  // Seconds of a frame from the start of the file.
  double TimeOf(const AVFrame* frame) const;
  double FrameRate(int fallback) const;
  double Duration() const;  // seconds, 0 when unknown
  int width() const;
  int height() const;
  AVCodecContext* codec() const { return dec_; }
  bool failed() const { return failed_; }

 private:
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* dec_ = nullptr;
  AVPacket* pkt_ = nullptr;
  int index_ = -1;
  bool flushing_ = false, ended_ = false, failed_ = false;
  double last_time_ = -1;
};

}  // namespace kavrin
