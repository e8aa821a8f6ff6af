/*
 * Cuts one or more stretches out of recorded AVI clips and writes them as a single MP4 with H.264
 * pictures and, if the first clip has sound, AAC sound. The first clip is opened before the
 * output, because its picture rate, sizes and sound fix the encoders for the whole video. Each
 * stretch then runs through the same loop: decode a picture, compose the front and rear boxes with
 * the overlay, encode it, and pump the sound up to the same moment. A picture counter and a sample
 * counter run on across stretches and supply the output time stamps, so the clips join without a
 * gap. The file is written under a temporary path and published only after it has been closed
 * without error; any other outcome discards it.
 */
#include "export/video_export.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "export/export_target.h"
#include "export/stream_reader.h"

namespace kavrin {
namespace {

// FFmpeg's free functions for contexts, frames and packets take the address of a pointer in order
// to null it. unique_ptr passes the pointer by value, so these deleters hand over the address of
// their own copy.
struct CodecCtxFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFree {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCtxFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// The MP4 writer with its file; closing removes nothing (the target does that).
struct Muxer {
  AVFormatContext* oc = nullptr;
  bool header_written = false;
  // Covers the exits on which the file was not closed earlier. Freeing the format context does not
  // close its file, so that has to come first.
  ~Muxer() {
    if (!oc) return;
    if (oc->pb) avio_closep(&oc->pb);
    avformat_free_context(oc);
  }
};

// A used-up quota and a file that hit the file system's size limit are reported as a full disk
// too.
bool IsDiskFull(int averr) {
  return averr == AVERROR(ENOSPC) || averr == AVERROR(EDQUOT) || averr == AVERROR(EFBIG);
}

std::string AvText(int averr) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(averr, buf, sizeof buf);
  return buf;
}

// Sample rates the AAC encoder takes; others are resampled to 48 kHz.
int AacRate(int rate) {
  // Only an exact match is kept: 44100 stays 44100, while 22000 goes to 48000 and not to the
  // nearby 22050.
  static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                              22050, 16000, 12000, 11025, 8000,  7350};
  for (int r : rates)
    if (r == rate) return rate;
  return 48000;
}

class Exporter {
 public:
  Exporter(const ExportRequest& r, const ExportProgressFn& p, const std::atomic<bool>* c)
      : req_(r), pieces_(PiecesOf(r)), progress_(p), cancel_(c) {}

  int Run(ExportSummary* summary, std::string* error);

 private:
  // Keeps the text for Run, which hands it to the caller at the end, and returns the code so that
  // a failing step can leave with one statement.
  int Fail(int code, const std::string& text) {
    error_ = text;
    return code;
  }
  int WriteFailure(int averr, const char* what);
  int CheckPieces();
  int OpenPiece(int k);
  int OpenResampler();
  int RunPiece();
  int EndPieceSound(bool last);
  int OpenOutput();
  int OpenVideoEncoder();
  int OpenAudioEncoder();
  int ComposeAndEncode(double t, const AVFrame* front, const AVFrame* rear);
  int EncodeVideo(AVFrame* frame);
  int Drain(AVCodecContext* enc, AVStream* st);
  int PumpAudio(double until);
  int PadAudio(std::int64_t to);
  int EncodeAudioFromFifo(bool final);
  void Scale(const AVFrame* src, const PictureBox& box, int channel);
  void Black(const PictureBox& box);
  bool Cancelled() const { return cancel_ && cancel_->load(); }

  // The request and the progress function are held by reference and must outlive the exporter; the
  // list of pieces is a copy.
  const ExportRequest& req_;
  const std::vector<ExportPiece> pieces_;
  const ExportProgressFn& progress_;
  const std::atomic<bool>* cancel_;
  std::string error_;

  // The clip being read: one reader per camera and one for the sound.
  const ClipRecord* rec_ = nullptr;
  std::unique_ptr<StreamReader> front_, rear_, audio_;
  bool use_front_ = false, use_rear_ = false;
  bool use_audio_ = false;    // the video has sound (from the first clip's track)
  bool piece_audio_ = false;  // the clip being read has sound
  double rate_ = 30;          // pictures per second of the driving camera
  double from_ = 0;           // this clip's stretch on its front time line
  double end_ = 0;            // its end, within the clip
  double length_done_ = 0;    // seconds of the stretches before this one
  double length_all_ = 0;     // seconds of all stretches (as asked, for the progress)
  ExportGeometry geo_;

  ExportTarget target_;
  Muxer mux_;
  CodecPtr venc_, aenc_;
  AVStream* vst_ = nullptr;
  AVStream* ast_ = nullptr;
  FramePtr out_;
  // One packet serves both encoders, since Drain empties it before it returns to the next packet.
  PacketPtr pkt_{av_packet_alloc()};
  // One scaler per camera, 0 for the front and 1 for the rear. With a shared one, cameras of
  // different sizes would rebuild it twice for each picture.
  std::unique_ptr<SwsContext, SwsFree> sws_[2];
  OverlayPainter painter_;
  // Pictures handed to the encoder over all stretches. It is the next picture's time stamp and
  // also decides where a stretch's sound begins.
  std::int64_t frames_ = 0;

  std::unique_ptr<SwrContext, SwrFree> swr_;
  std::unique_ptr<AVAudioFifo, FifoFree> fifo_;
  std::int64_t audio_samples_in_ = 0;   // samples put into the fifo, silence included
  std::int64_t audio_samples_out_ = 0;  // samples handed to the encoder
  std::int64_t audio_samples_max_ = 0;  // where this stretch's sound must end, in samples
  std::int64_t audio_base_ = 0;         // where this stretch's sound begins, in samples
  double audio_time_ = 0;               // end of the last decoded sound frame
  std::int64_t audio_read_ = 0;         // samples decoded from the start of the track
  bool audio_done_ = false;
};

int Exporter::WriteFailure(int averr, const char* what) {
  if (IsDiskFull(averr))
    return Fail(EXPORT_DISK_FULL, "The disk is full: " + target_.display_name() +
                                      " could not be written and was removed.");
  return Fail(EXPORT_FAILED, std::string("Writing ") + target_.display_name() + " failed (" + what +
                                 ": " + AvText(averr) + "); the file was removed.");
}

// Seconds of a clip's front pictures from its header, 0 when unknown.
double RecordSeconds(const ClipRecord& rec) {
  // The header's count comes first, then the telemetry's: 1800 pictures at 30 per second give 60
  // s. Stream 0 is read unconditionally, so the caller has to make sure that the clip has a video
  // stream.
  const VideoStreamEntry& s = rec.video_streams[0];
  const int frames = s.frame_count > 0 ? s.frame_count : rec.telemetry.total_frames;
  return s.frame_rate > 0 && frames > 0 ? static_cast<double>(frames) / s.frame_rate : 0;
}

// Everything that can be told before a file is opened, so that a later clip cannot fail
// the export halfway.
int Exporter::CheckPieces() {
  if (pieces_.empty()) return Fail(EXPORT_BAD_RANGE, "The piece holds no picture.");
  use_front_ = LayoutShows(req_.layout, 0);
  use_rear_ = LayoutShows(req_.layout, 1);
  for (const ExportPiece& p : pieces_) {
    if (!p.record) return Fail(EXPORT_BAD_INPUT, "No clip to export.");
    const ClipRecord& rec = *p.record;
    if (rec.container != CONTAINER_AVI || rec.video_stream_count < 1)
      return Fail(EXPORT_BAD_INPUT, "Only AVI clips of the recorder can be exported.");
    if (use_rear_ && rec.video_stream_count < 2)
      return Fail(EXPORT_NO_REAR, pieces_.size() == 1
                                      ? "This clip has no rear picture; choose the front layout."
                                      : "A clip of the piece has no rear picture; choose the "
                                        "front layout.");
    // The comparisons are negated so that a NaN in either bound is refused as well.
    if (!(p.from >= 0) || !(p.to > p.from))
      return Fail(EXPORT_BAD_RANGE, "The piece lies outside the clip.");
    const double known = RecordSeconds(rec);
    // A stretch that runs past the known end counts only up to it: from 50 to 70 in a clip of 60 s
    // adds 10 s. Without this the progress would stop well short of the end.
    length_all_ += (known > 0 ? std::min(p.to, known) : p.to) - p.from;
  }
  return EXPORT_DONE;
}

int Exporter::OpenPiece(int k) {
  const ExportPiece& p = pieces_[k];
  const ClipRecord& rec = *p.record;
  rec_ = &rec;
  // Replacing the readers closes the previous clip. All three are created even if a camera is not
  // shown, so the pointers are set and an unopened reader simply gives no frames.
  front_ = std::make_unique<StreamReader>();
  rear_ = std::make_unique<StreamReader>();
  audio_ = std::make_unique<StreamReader>();
  std::string why;
  if (use_front_ &&
      !front_->Open(rec.front_path, rec.video_streams[0].stream_index, AVMEDIA_TYPE_VIDEO, &why))
    return Fail(EXPORT_BAD_INPUT, why);
  if (use_rear_ &&
      !rear_->Open(rec.front_path, rec.video_streams[1].stream_index, AVMEDIA_TYPE_VIDEO, &why))
    return Fail(EXPORT_BAD_INPUT, why);
  // Sound comes from the front camera's track whatever the layout.
  piece_audio_ = audio_->Open(rec.front_path, -1, AVMEDIA_TYPE_AUDIO, &why);

  // With the rear alone there is no front reader to set the pace, so the rear one supplies rate
  // and length. A failed open of the sound above is no error; the clip is then treated as silent.
  StreamReader& driver = use_front_ ? *front_ : *rear_;
  const double rate = driver.FrameRate(rec.video_streams[use_front_ ? 0 : 1].frame_rate);
  // The video has one fixed picture rate, taken from the first clip. A later clip at 29.97 against
  // 30 differs by 0.03 and is refused, because its pictures would be stamped too close together.
  if (k == 0)
    rate_ = rate;
  else if (std::fabs(rate - rate_) > 0.01)
    return Fail(EXPORT_BAD_INPUT, "The clips of the piece do not have the same picture rate.");
  const double offset = use_front_ ? 0 : req_.rear_offset;
  // The length is moved to the front time line: a rear stream of 60 s with an offset of 0.5 ends
  // at 60.5. An unknown length is not used to shorten the stretch, which then ends where reading
  // does.
  const double length = driver.Duration() + offset;
  from_ = p.from;
  end_ = length > 0 ? std::min(p.to, length) : p.to;
  if (!(end_ > from_) || (length > 0 && from_ >= length))
    return Fail(EXPORT_BAD_RANGE, "The piece lies outside the clip.");
  if (use_front_) front_->SeekTo(from_);
  // A rear picture's front time is its own time plus the offset, so the offset is subtracted to
  // get back to the rear stream's time.
  if (use_rear_) rear_->SeekTo(from_ - req_.rear_offset);
  // The sound is not sought: recorders' AVI sound chunks carry no usable time stamps, so its
  // time is counted in samples from the start of the track.
  if (k == 0) {
    // Sound and geometry are settled once, by the first clip. If that clip is silent the whole
    // video has no sound track, and the pictures of later clips are scaled into the same boxes
    // whatever their size.
    use_audio_ = piece_audio_;
    geo_ = ComputeExportGeometry(req_.layout, use_front_ ? front_->width() : 0,
                                 use_front_ ? front_->height() : 0, use_rear_ ? rear_->width() : 0,
                                 use_rear_ ? rear_->height() : 0);
    if (geo_.width <= 0) return Fail(EXPORT_BAD_INPUT, "The clip's pictures have no size.");
  }
  return EXPORT_DONE;
}

// The converter from this clip's sound to the encoder's.
int Exporter::OpenResampler() {
  // Dropping the old converter also drops samples it still held from the previous clip, so they
  // cannot leak into this one.
  swr_.reset();
  if (!piece_audio_) return EXPORT_DONE;
  AVCodecContext* dec = audio_->codec();
  AVCodecContext* c = aenc_.get();
  AVChannelLayout in_layout;
  // Some decoders report only a number of channels and no arrangement. The converter needs one, so
  // the usual layout for that number is used, with at least one channel.
  if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || dec->ch_layout.nb_channels <= 0)
    av_channel_layout_default(&in_layout, std::max(1, dec->ch_layout.nb_channels));
  else
    av_channel_layout_copy(&in_layout, &dec->ch_layout);
  SwrContext* swr = nullptr;
  const int rc = swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &in_layout,
                                     dec->sample_fmt, dec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in_layout);
  // Ownership is taken before the result is checked, so a converter that fails to start is freed
  // as well.
  swr_.reset(swr);
  if (rc < 0 || swr_init(swr) < 0) return Fail(EXPORT_FAILED, "The sound cannot be converted.");
  return EXPORT_DONE;
}

int Exporter::OpenVideoEncoder() {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) return Fail(EXPORT_FAILED, "No H.264 encoder is installed.");
  venc_.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = venc_.get();
  c->width = geo_.width;
  c->height = geo_.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // The rate becomes a fraction, 2997/100 for 29.97. Its inverse as time base makes one tick equal
  // one picture, which lets the plain picture counter serve as time stamp.
  const AVRational fr = av_d2q(rate_, 100000);
  c->framerate = fr;
  c->time_base = av_inv_q(fr);
  // A key frame comes at least every two seconds, which keeps seeking in the result quick: 29.97
  // gives 60 pictures.
  c->gop_size = std::max(1, static_cast<int>(std::lround(rate_ * 2)));
  // MP4 keeps the codec's parameters in its header and not in the stream. The flag has to be set
  // before the encoder is opened to have an effect.
  if (mux_.oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* opts = nullptr;
  av_dict_set_int(&opts, "crf", std::clamp(req_.quality, 0, 51), 0);
  av_dict_set(&opts, "preset", "fast", 0);
  const int rc = avcodec_open2(c, codec, &opts);
  // avcodec_open2 leaves the options it did not recognise in the dictionary, as can happen with an
  // encoder other than libx264, so it is freed on success and failure alike.
  av_dict_free(&opts);
  if (rc < 0) return Fail(EXPORT_FAILED, "The H.264 encoder did not start: " + AvText(rc));
  vst_ = avformat_new_stream(mux_.oc, nullptr);
  if (!vst_) return Fail(EXPORT_FAILED, "Out of memory.");
  vst_->time_base = c->time_base;
  vst_->avg_frame_rate = fr;
  avcodec_parameters_from_context(vst_->codecpar, c);

  out_.reset(av_frame_alloc());
  out_->format = AV_PIX_FMT_YUV420P;
  out_->width = geo_.width;
  out_->height = geo_.height;
  // This one picture buffer is reused for the whole video.
  if (av_frame_get_buffer(out_.get(), 0) < 0) return Fail(EXPORT_FAILED, "Out of memory.");
  return EXPORT_DONE;
}

int Exporter::OpenAudioEncoder() {
  if (!use_audio_) return EXPORT_DONE;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return Fail(EXPORT_FAILED, "No AAC encoder is installed.");
  AVCodecContext* dec = audio_->codec();
  aenc_.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = aenc_.get();
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->sample_rate = AacRate(dec->sample_rate);
  // The output is mono or stereo: six channels are mixed down to two, and a count of 0 becomes
  // one. The bit rate follows, 128000 for stereo.
  av_channel_layout_default(&c->ch_layout, std::clamp(dec->ch_layout.nb_channels, 1, 2));
  c->bit_rate = 64000 * c->ch_layout.nb_channels;
  // One tick is one sample, so sample counts can be used directly as time stamps.
  c->time_base = AVRational{1, c->sample_rate};
  if (mux_.oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int rc = avcodec_open2(c, codec, nullptr);
  if (rc < 0) return Fail(EXPORT_FAILED, "The AAC encoder did not start: " + AvText(rc));
  // The fifo sits between decoded sound frames of one size and encoder frames of another. 4096 is
  // only its starting size; it grows when more is written.
  fifo_.reset(av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, 4096));
  ast_ = avformat_new_stream(mux_.oc, nullptr);
  if (!ast_ || !fifo_) return Fail(EXPORT_FAILED, "Out of memory.");
  ast_->time_base = c->time_base;
  avcodec_parameters_from_context(ast_->codecpar, c);
  return EXPORT_DONE;
}

int Exporter::OpenOutput() {
  std::string why;
  const int rc = target_.Create(req_.out_path, req_.overwrite, &why);
  if (rc == ExportTarget::kExists) return Fail(EXPORT_EXISTS, why);
  if (rc != ExportTarget::kOk) return Fail(EXPORT_CANNOT_WRITE, why);
  if (avformat_alloc_output_context2(&mux_.oc, nullptr, "mp4", target_.temp_path().c_str()) < 0)
    return Fail(EXPORT_FAILED, "The MP4 writer is missing.");
  // Both encoders are opened before the header is written, since the header describes the streams
  // and their parameters and no stream can be added after it.
  if (int r = OpenVideoEncoder(); r != EXPORT_DONE) return r;
  if (int r = OpenAudioEncoder(); r != EXPORT_DONE) return r;
  int averr = avio_open(&mux_.oc->pb, target_.temp_path().c_str(), AVIO_FLAG_WRITE);
  if (averr < 0)
    return Fail(EXPORT_CANNOT_WRITE,
                target_.display_name() + " cannot be written: " + AvText(averr));
  AVDictionary* opts = nullptr;
  // This moves the index to the front of the file so that playback can start before all of it is
  // loaded. The move happens while the trailer is written, so that step can still fail for lack of
  // space.
  av_dict_set(&opts, "movflags", "+faststart", 0);
  averr = avformat_write_header(mux_.oc, &opts);
  av_dict_free(&opts);
  if (averr < 0) return WriteFailure(averr, "header");
  mux_.header_written = true;
  return EXPORT_DONE;
}

void Exporter::Scale(const AVFrame* src, const PictureBox& box, int channel) {
  // sws_getCachedContext either returns the context it was given or frees it and makes another.
  // The pointer is therefore released first, or it would be freed twice.
  SwsContext* s = sws_getCachedContext(
      sws_[channel].release(), src->width, src->height, static_cast<AVPixelFormat>(src->format),
      box.width, box.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  sws_[channel].reset(s);
  if (!s) return Black(box);
  // The scaler writes straight into the box inside the output picture. The colour planes have half
  // the width and height, so a box at x 640, y 360 starts at column 320 of row 180 there.
  std::uint8_t* dst[4] = {
      out_->data[0] + static_cast<std::ptrdiff_t>(box.y) * out_->linesize[0] + box.x,
      out_->data[1] + static_cast<std::ptrdiff_t>(box.y / 2) * out_->linesize[1] + box.x / 2,
      out_->data[2] + static_cast<std::ptrdiff_t>(box.y / 2) * out_->linesize[2] + box.x / 2,
      nullptr};
  int stride[4] = {out_->linesize[0], out_->linesize[1], out_->linesize[2], 0};
  sws_scale(s, src->data, src->linesize, 0, src->height, dst, stride);
}

void Exporter::Black(const PictureBox& box) {
  // In limited-range YUV, black is 16 in the brightness plane, with both colour planes at the
  // neutral 128.
  for (int y = box.y; y < box.y + box.height; ++y)
    std::memset(out_->data[0] + static_cast<std::ptrdiff_t>(y) * out_->linesize[0] + box.x, 16,
                static_cast<std::size_t>(box.width));
  for (int c = 1; c < 3; ++c)
    for (int y = box.y / 2; y < (box.y + box.height) / 2; ++y)
      std::memset(out_->data[c] + static_cast<std::ptrdiff_t>(y) * out_->linesize[c] + box.x / 2,
                  128, static_cast<std::size_t>(box.width / 2));
}

int Exporter::ComposeAndEncode(double t, const AVFrame* front, const AVFrame* rear) {
  // The encoder may still hold a reference to the previous picture. Writing into that shared
  // buffer would alter a picture not yet encoded, so a private copy is made if needed, and the
  // plane pointers are read only afterwards.
  if (av_frame_make_writable(out_.get()) < 0) return Fail(EXPORT_FAILED, "Out of memory.");
  // A box without a picture is painted black because the buffer still shows the previous contents.
  if (!geo_.front.empty()) front ? Scale(front, geo_.front, 0) : Black(geo_.front);
  if (!geo_.rear.empty()) rear ? Scale(rear, geo_.rear, 1) : Black(geo_.rear);
  if (req_.overlays) {
    YuvPicture pic;
    for (int i = 0; i < 3; ++i) {
      pic.plane[i] = out_->data[i];
      pic.stride[i] = out_->linesize[i];
    }
    pic.width = geo_.width;
    pic.height = geo_.height;
    // The overlay gets the time within the current clip, not the time in the exported video, so
    // its lines match the clip's own record.
    painter_.Paint(pic, OverlayLines(*rec_, t, rate_, req_.overlays));
  }
  out_->pts = frames_++;
  return EncodeVideo(out_.get());
}

int Exporter::Drain(AVCodecContext* enc, AVStream* st) {
  for (;;) {
    int rc = avcodec_receive_packet(enc, pkt_.get());
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return EXPORT_DONE;
    if (rc < 0) return Fail(EXPORT_FAILED, "Encoding failed: " + AvText(rc));
    // Writing the header may change a stream's time base, so stamps are converted here: picture 3
    // at 1/30 becomes 1536 at 1/15360.
    av_packet_rescale_ts(pkt_.get(), enc->time_base, st->time_base);
    pkt_->stream_index = st->index;
    // The muxer takes over the packet's data and leaves the packet blank for the next round. It
    // may hold packets back to order sound and pictures by time.
    rc = av_interleaved_write_frame(mux_.oc, pkt_.get());
    if (rc < 0) return WriteFailure(rc, "pictures");
    // Output is buffered, so a failed write can show up only in the file's error field while the
    // call itself succeeds.
    if (mux_.oc->pb->error < 0) return WriteFailure(mux_.oc->pb->error, "pictures");
  }
}

int Exporter::EncodeVideo(AVFrame* frame) {
  // A null frame tells the encoder that no more pictures follow, and Drain then collects all it
  // held back.
  const int rc = avcodec_send_frame(venc_.get(), frame);
  if (rc < 0 && rc != AVERROR_EOF) return Fail(EXPORT_FAILED, "Encoding failed: " + AvText(rc));
  return Drain(venc_.get(), vst_);
}

int Exporter::EncodeAudioFromFifo(bool final) {
  AVCodecContext* c = aenc_.get();
  const int frame_size = c->frame_size > 0 ? c->frame_size : 1024;
  // The encoder takes full frames, and only the very last may be shorter. With 2500 samples
  // waiting and a frame size of 1024, two frames go out and 452 samples stay for the next call, or
  // follow as a short frame if `final` is set.
  while (av_audio_fifo_size(fifo_.get()) >= frame_size ||
         (final && av_audio_fifo_size(fifo_.get()) > 0)) {
    const int n = std::min(frame_size, av_audio_fifo_size(fifo_.get()));
    FramePtr f(av_frame_alloc());
    f->nb_samples = n;
    f->format = c->sample_fmt;
    f->sample_rate = c->sample_rate;
    av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
    if (av_frame_get_buffer(f.get(), 0) < 0) return Fail(EXPORT_FAILED, "Out of memory.");
    av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(f->data), n);
    f->pts = audio_samples_out_;
    audio_samples_out_ += n;
    const int rc = avcodec_send_frame(c, f.get());
    if (rc < 0) return Fail(EXPORT_FAILED, "Encoding the sound failed: " + AvText(rc));
    if (int r = Drain(c, ast_); r != EXPORT_DONE) return r;
  }
  return EXPORT_DONE;
}

// Silence up to sample `to` of the video, where a clip's sound ended before its pictures.
int Exporter::PadAudio(std::int64_t to) {
  if (!use_audio_ || audio_samples_in_ >= to) return EXPORT_DONE;
  AVCodecContext* c = aenc_.get();
  // If 90 pictures at 30 per second precede this point, the target at 48 kHz is sample 144000;
  // with 140000 samples in, 4000 of silence are added.
  const int n = static_cast<int>(to - audio_samples_in_);
  std::vector<std::uint8_t*> planes(static_cast<std::size_t>(c->ch_layout.nb_channels));
  if (av_samples_alloc(planes.data(), nullptr, c->ch_layout.nb_channels, n, c->sample_fmt, 0) < 0)
    return Fail(EXPORT_FAILED, "Out of memory.");
  av_samples_set_silence(planes.data(), 0, n, c->ch_layout.nb_channels, c->sample_fmt);
  av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes.data()), n);
  // av_samples_alloc puts all channels into one block, so freeing the first plane frees the rest.
  av_freep(&planes[0]);
  audio_samples_in_ = to;
  return EncodeAudioFromFifo(false);
}

// Decodes sound until its end passes `until` (front time line), keeping only what falls in
// the stretch.
int Exporter::PumpAudio(double until) {
  if (!use_audio_ || audio_done_) return EXPORT_DONE;
  AVCodecContext* c = aenc_.get();
  const int rate = c->sample_rate;
  FramePtr in(av_frame_alloc());
  while (audio_time_ < until && !audio_done_) {
    if (!audio_->Next(in.get())) {
      audio_done_ = true;
      break;
    }
    const int in_rate = in->sample_rate > 0 ? in->sample_rate : audio_->codec()->sample_rate;
    // Time is the number of samples decoded so far divided by the rate: 16000 samples at 8000 Hz
    // mean 2.0 s. Frames before the stretch must therefore be decoded and counted too, although
    // they are dropped below.
    const double t0 = static_cast<double>(audio_read_) / in_rate;
    audio_read_ += in->nb_samples;
    const double t1 = static_cast<double>(audio_read_) / in_rate;
    if (t1 <= from_) continue;
    // The upper bound includes samples the converter still holds from earlier frames, so the
    // output can be longer than this frame alone would give.
    const int cap = swr_get_out_samples(swr_.get(), in->nb_samples);
    std::vector<std::uint8_t*> planes(static_cast<std::size_t>(c->ch_layout.nb_channels));
    if (av_samples_alloc(planes.data(), nullptr, c->ch_layout.nb_channels, cap, c->sample_fmt, 0) <
        0)
      return Fail(EXPORT_FAILED, "Out of memory.");
    const int n = swr_convert(swr_.get(), planes.data(), cap,
                              const_cast<const std::uint8_t**>(in->extended_data), in->nb_samples);
    // Place of this frame's first sample in the video, in output samples.
    std::int64_t at = audio_base_ + std::llround((t0 - from_) * rate);
    const std::int64_t have = audio_samples_in_;
    int skip = 0;
    // A frame that straddles the start of the stretch loses its early part. If it begins at 9.99
    // s, the stretch at 10 s and the video at sample 0, its place at 48 kHz is -480 and 480
    // samples are skipped.
    if (at < have) skip = static_cast<int>(std::min<std::int64_t>(have - at, std::max(n, 0)));
    int keep = std::max(0, n - skip);
    // The sound may not run past the stretch, or it would push back the sound of the next clip.
    keep = static_cast<int>(std::min<std::int64_t>(keep, audio_samples_max_ - audio_samples_in_));
    if (keep > 0) {
      std::vector<void*> from(planes.size());
      const int bytes = av_get_bytes_per_sample(c->sample_fmt);
      const bool planar = av_sample_fmt_is_planar(c->sample_fmt);
      // Planar sound has one plane per channel, each moved on by `skip` samples. Interleaved sound
      // has a single plane, where the step covers all channels.
      for (std::size_t i = 0; i < planes.size(); ++i)
        from[i] = planar ? planes[i] + static_cast<std::ptrdiff_t>(skip) * bytes
                         : planes[0] +
                               static_cast<std::ptrdiff_t>(skip) * bytes * c->ch_layout.nb_channels;
      av_audio_fifo_write(fifo_.get(), from.data(), keep);
      audio_samples_in_ += keep;
    }
    av_freep(&planes[0]);
    audio_time_ = t1;
    if (audio_samples_in_ >= audio_samples_max_) audio_done_ = true;
    if (int r = EncodeAudioFromFifo(false); r != EXPORT_DONE) return r;
  }
  return EXPORT_DONE;
}

// The pictures of the clip being read, from its stretch's start to its end.
int Exporter::RunPiece() {
  // The sound of this stretch starts where its first picture does.
  if (use_audio_) {
    const int rate = aenc_->sample_rate;
    // The start is worked out from the pictures really encoded and not from the lengths asked for,
    // so rounding in earlier stretches does not add up to a drift between sound and picture.
    audio_base_ = std::llround(static_cast<double>(frames_) / rate_ * rate);
    if (int r = PadAudio(audio_base_); r != EXPORT_DONE) return r;
    audio_samples_max_ = audio_base_ + std::llround((end_ - from_) * rate);
    audio_time_ = from_;
    audio_read_ = 0;
    // A silent clip among others counts as finished at once; the gap is filled with silence when
    // the next stretch begins.
    audio_done_ = !piece_audio_;
    if (int r = OpenResampler(); r != EXPORT_DONE) return r;
  }
  // The driving camera sets the pictures' times: the front, or the rear alone.
  StreamReader& driver = use_front_ ? *front_ : *rear_;
  const double driver_shift = use_front_ ? 0 : req_.rear_offset;
  // A quarter of a picture's duration, about 8 ms at 30 per second, absorbs rounding in time
  // stamps. A stretch from 1.5 to 4.5 thus takes the picture at 1.4999 and leaves out the one at
  // 4.4999.
  const double eps = 0.25 / rate_;
  FramePtr cur(av_frame_alloc()), other(av_frame_alloc()), next_other(av_frame_alloc());
  bool have_other = false, have_next_other = false, other_end = false;
  double other_last = -1;
  int rc = EXPORT_DONE;
  while (rc == EXPORT_DONE) {
    if (Cancelled()) return EXPORT_CANCELLED;
    if (!driver.Next(cur.get())) break;
    const double t = driver.TimeOf(cur.get()) + driver_shift;
    if (t < from_ - eps) continue;
    if (t >= end_ - eps) break;
    // The rear picture shown with a front one: the last whose front time is not later.
    if (use_front_ && use_rear_) {
      for (;;) {
        if (!have_next_other) {
          if (other_end || !rear_->Next(next_other.get())) {
            other_end = true;
            break;
          }
          have_next_other = true;
        }
        const double rt = rear_->TimeOf(next_other.get()) + req_.rear_offset;
        // This rear picture is still to come. It stays in next_other for a later front picture,
        // since the reader cannot step back.
        if (rt > t + eps) break;
        // The swap makes the newer picture current and leaves the old frame to be reused by the
        // next read.
        std::swap(other, next_other);
        have_other = true;
        have_next_other = false;
        other_last = rt;
      }
    }
    // A rear camera that has ended or not yet begun shows black, not a frozen picture.
    const bool rear_fresh = have_other && (!other_end || t <= other_last + 1.5 / rate_);
    // Once the rear stream has ended, its last picture stays for at most one and a half picture
    // durations, 50 ms at 30 per second.
    const AVFrame* f = use_front_ ? cur.get() : nullptr;
    const AVFrame* r = use_front_ ? (rear_fresh ? other.get() : nullptr) : cur.get();
    rc = ComposeAndEncode(t, f, r);
    if (rc == EXPORT_DONE) rc = PumpAudio(t + 1.0 / rate_);
    // The value is kept just below 1, because 1.0 is reported only after the file has been
    // published.
    if (progress_ && rc == EXPORT_DONE && length_all_ > 0)
      progress_(
          std::clamp((length_done_ + t + 1.0 / rate_ - from_) / length_all_, 0.0, 1.0 - 1e-9));
  }
  if (rc == EXPORT_DONE && driver.failed())
    rc = Fail(EXPORT_BAD_INPUT, "The clip could not be read to the end of the piece.");
  return rc;
}

// The rest of a stretch's sound, ending with its last picture.
int Exporter::EndPieceSound(bool last) {
  if (!use_audio_) return EXPORT_DONE;
  const std::int64_t pictures_end =
      std::llround(static_cast<double>(frames_) / rate_ * aenc_->sample_rate);
  // If the pictures stopped before the planned end, the sound is cut to match them.
  audio_samples_max_ = std::min(audio_samples_max_, pictures_end);
  int rc = PumpAudio(end_);
  // Between stretches, samples short of a full frame stay in the fifo and are joined by the next
  // clip's sound. Only the last stretch flushes fifo and encoder.
  if (rc != EXPORT_DONE || !last) return rc;
  rc = EncodeAudioFromFifo(true);
  if (rc == EXPORT_DONE && avcodec_send_frame(aenc_.get(), nullptr) >= 0)
    rc = Drain(aenc_.get(), ast_);
  return rc;
}

int Exporter::Run(ExportSummary* summary, std::string* error) {
  int rc = CheckPieces();
  if (rc == EXPORT_DONE) rc = OpenPiece(0);
  if (rc == EXPORT_DONE) rc = OpenOutput();
  for (int k = 0; rc == EXPORT_DONE && k < static_cast<int>(pieces_.size()); ++k) {
    if (k > 0) rc = OpenPiece(k);
    if (rc == EXPORT_DONE) rc = RunPiece();
    if (rc == EXPORT_DONE) rc = EndPieceSound(k + 1 == static_cast<int>(pieces_.size()));
    length_done_ += end_ - from_;
  }
  // This check comes before the encoder is flushed and the trailer written, so an empty selection
  // ends with a range error and not with an empty video.
  if (rc == EXPORT_DONE && frames_ == 0) rc = Fail(EXPORT_BAD_RANGE, "The piece holds no picture.");
  if (rc == EXPORT_DONE) rc = EncodeVideo(nullptr);
  if (rc == EXPORT_DONE) {
    const int averr = av_write_trailer(mux_.oc);
    if (averr < 0) rc = WriteFailure(averr, "index");
  }
  if (rc == EXPORT_DONE && mux_.oc->pb->error < 0) rc = WriteFailure(mux_.oc->pb->error, "index");
  if (rc == EXPORT_DONE) {
    avio_flush(mux_.oc->pb);
    // Closing writes out the remaining buffer and can fail itself. It is checked before
    // publishing, so a truncated file does not get the final name.
    const int averr = avio_closep(&mux_.oc->pb);
    if (averr < 0) rc = WriteFailure(averr, "closing");
  }
  if (rc == EXPORT_DONE) {
    std::string why;
    const int pub = target_.Publish(&why);
    if (pub == ExportTarget::kExists)
      rc = Fail(EXPORT_EXISTS, why);
    else if (pub == ExportTarget::kDiskFull)
      rc = WriteFailure(AVERROR(ENOSPC), "closing");
    else if (pub != ExportTarget::kOk)
      rc = Fail(EXPORT_CANNOT_WRITE, why);
  }
  if (rc != EXPORT_DONE) {
    // The file is closed before the target is told to discard it, since some systems refuse to
    // delete an open file.
    if (mux_.oc && mux_.oc->pb) avio_closep(&mux_.oc->pb);
    target_.Discard();
    if (error) *error = rc == EXPORT_CANCELLED ? "The export was cancelled." : error_;
    return rc;
  }
  if (summary) {
    summary->frames = static_cast<int>(frames_);
    summary->width = geo_.width;
    summary->height = geo_.height;
    summary->frame_rate = rate_;
    summary->duration = static_cast<double>(frames_) / rate_;
    summary->audio = use_audio_;
  }
  if (progress_) progress_(1.0);
  return EXPORT_DONE;
}

}  // namespace

std::vector<ExportPiece> PiecesOf(const ExportRequest& request) {
  // The list takes precedence; a request without one is turned into a single piece, so the
  // exporter handles both forms the same way.
  if (!request.pieces.empty()) return request.pieces;
  return {ExportPiece{request.record, request.from, request.to}};
}

int ExportVideo(const ExportRequest& request, const ExportProgressFn& progress,
                const std::atomic<bool>* cancel, ExportSummary* summary, std::string* error) {
  if (!request.record && request.pieces.empty()) {
    if (error) *error = "No clip to export.";
    return EXPORT_BAD_INPUT;
  }
  Exporter e(request, progress, cancel);
  return e.Run(summary, error);
}

}  // namespace kavrin
