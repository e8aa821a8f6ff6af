// The video decode thread: packets to time-stamped, converted pictures in the queue.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "engine/player.h"
#include "engine/player_internal.h"
#include "engine/yuyv_pack.h"
#include "platform/log.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace kavrin {
namespace {

bool queue_aborted(const VideoState* is) { return is->video_queue.aborted.load() != 0; }

AVPixelFormat target_format() {
  const EngineShared& e = engine();
  return e.rgb_mode ? e.dest_pix_fmt : AV_PIX_FMT_YUYV422;
}

int target_bytes_per_pixel() {
  const EngineShared& e = engine();
  return e.rgb_mode ? e.bits_per_pixel / 8 : 2;
}

// One picture's display time: the stream's frame rate where known, else the packet's
// duration (the decoder's own time base is no longer set for decoding).
double frame_duration(VideoState* is, const AVFrame* frame) {
  AVRational rate = av_guess_frame_rate(is->demuxer, is->video_track, const_cast<AVFrame*>(frame));
  double base = 0;
  if (rate.num > 0 && rate.den > 0)
    base = av_q2d(av_inv_q(rate));
  else if (frame->pkt_duration > 0)
    base = frame->pkt_duration * av_q2d(is->video_track->time_base);
  else
    base = 1.0 / kAssumedAviFrameRate;
  return base + frame->repeat_pict * (base * 0.5);
}

void upload_to(int ch, IRenderable* r, const std::uint8_t* pixels, int mirror) {
  if (engine_may_draw(ch)) r->UploadPicture(pixels, nullptr, nullptr, mirror);
}

// Pictures the renderers can take as the decoder's planes: no packing, no scaling first.
bool planar_picture(const AVFrame* frame) {
  return !engine().rgb_mode && frame->format == AV_PIX_FMT_YUV420P && frame->width >= 2 &&
         frame->height >= 2;
}

// The renderers keep a reference to the decoder's frame rather than a copy of it.
PlanarPicture planes_of(const AVFrame* source) {
  PlanarPicture p;
  AVFrame* frame = av_frame_clone(source);
  if (!frame) return p;
  p.owner = std::shared_ptr<const void>(frame, [](const void* f) {
    AVFrame* owned = static_cast<AVFrame*>(const_cast<void*>(f));
    av_frame_free(&owned);
  });
  for (int i = 0; i < 3; i++) {
    p.plane[i] = frame->data[i];
    p.stride[i] = frame->linesize[i];
  }
  p.width = frame->width;
  p.height = frame->height;
  return p;
}

bool primary_accepts_planar(const VideoState* is) {
  EngineShared& e = engine();
  std::lock_guard<std::mutex> lk(e.upload_lock[is->channel]);
  IRenderable* r = e.renderer[is->channel].get();
  return r && r->AcceptsPlanar();
}

// The picture in the surface format and size, as the renderers' surfaces hold it; false
// when no converter could be made.
bool convert_frame(const AVFrame* frame, std::uint8_t* dst, SwsContext** scaler) {
  EngineShared& e = engine();
  if (!e.rgb_mode && frame->format == AV_PIX_FMT_YUV420P && frame->width == e.surface_width &&
      frame->height == e.surface_height) {
    PackYuv420ToYuyv(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                     frame->data[2], frame->linesize[2], frame->width, frame->height, dst,
                     e.surface_width * 2);
    return true;
  }
  // The frame's own format is the conversion source: a decoder that changes format
  // midway must not be read with the layout it had when the slot was made.
  *scaler = sws_getCachedContext(*scaler, frame->width, frame->height,
                                 static_cast<AVPixelFormat>(frame->format), e.surface_width,
                                 e.surface_height, target_format(), SWS_FAST_BILINEAR, nullptr,
                                 nullptr, nullptr);
  if (!*scaler) {
    LogError("Cannot initialize the conversion context\n");
    return false;
  }
  std::uint8_t* out[4] = {dst, nullptr, nullptr, nullptr};
  int out_stride[4] = {e.surface_width * target_bytes_per_pixel(), 0, 0, 0};
  sws_scale(*scaler, frame->data, frame->linesize, 0, frame->height, out, out_stride);
  return true;
}

// The primary renderer gets every picture; the secondary one only while it is shown (a
// 1080p copy per picture saved), and catches up when the magnified view starts.
void upload_to_renderers(VideoState* is, const std::uint8_t* pixels) {
  EngineShared& e = engine();
  const int ch = is->channel;
  std::lock_guard<std::mutex> lk(e.upload_lock[ch]);
  const int mirror = e.mirror[ch].load();
  is->newest_upload = pixels;
  is->newest_upload_mirror = mirror;
  if (is->newest_frame) av_frame_unref(is->newest_frame);
  if (IRenderable* r = e.renderer[ch].get()) upload_to(ch, r, pixels, mirror);
  if (is->zoom_on.load() != 1) return;
  if (IRenderable* r = e.secondary_renderer[ch].get()) upload_to(ch, r, pixels, mirror);
}

// The same with the decoder's planes. A renderer that cannot take them gets the picture
// packed into the slot after all.
void upload_planes_to_renderers(VideoState* is, const AVFrame* frame, PictureSlot* slot) {
  EngineShared& e = engine();
  const int ch = is->channel;
  std::lock_guard<std::mutex> lk(e.upload_lock[ch]);
  const int mirror = e.mirror[ch].load();
  const PlanarPicture planes = planes_of(frame);
  if (!is->newest_frame) is->newest_frame = av_frame_alloc();
  if (is->newest_frame) {
    av_frame_unref(is->newest_frame);
    if (av_frame_ref(is->newest_frame, frame) < 0) av_frame_unref(is->newest_frame);
  }
  is->newest_upload = nullptr;
  is->newest_upload_mirror = mirror;
  bool packed = false;
  auto give = [&](IRenderable* r) {
    if (!r || !engine_may_draw(ch)) return;
    if (r->AcceptsPlanar() && r->UploadPlanar(planes, mirror) != RenderResult::kNotAvailable)
      return;
    if (!packed && !convert_frame(frame, slot->pixels.get(), &is->scaler)) return;
    packed = true;
    is->newest_upload = slot->pixels.get();
    r->UploadPicture(slot->pixels.get(), nullptr, nullptr, mirror);
  };
  give(e.renderer[ch].get());
  if (is->zoom_on.load() == 1) give(e.secondary_renderer[ch].get());
}

// Waits for EV_ALLOC_PICTURE to be served; -1 when the queue was aborted meanwhile.
int wait_for_allocation(VideoState* is, PictureSlot* slot) {
  SDL_LockMutex(is->pictq.pictures_lock);
  slot->ready = 0;
  SDL_UnlockMutex(is->pictq.pictures_lock);
  is->pictq.alloc_state.store(1);
  if (!engine_push_event(EV_ALLOC_PICTURE, is)) {
    is->pictq.alloc_state.store(0);
    return 0;  // no event queue: go on without pixels, try again next picture
  }
  SDL_LockMutex(is->pictq.pictures_lock);
  while (!slot->ready && !queue_aborted(is))
    SDL_CondWait(is->pictq.pictures_cond, is->pictq.pictures_lock);
  const bool ready = slot->ready;
  SDL_UnlockMutex(is->pictq.pictures_lock);
  if (ready) return 0;
  // Aborted: take our request back, or let a handler that already runs finish.
  if (engine_remove_events(EV_ALLOC_PICTURE, is) > 0) {
    is->pictq.alloc_state.store(0);
    return -1;
  }
  int expected = 1;
  if (is->pictq.alloc_state.compare_exchange_strong(expected, 0)) return -1;
  SDL_LockMutex(is->pictq.pictures_lock);
  while (!slot->ready) SDL_CondWait(is->pictq.pictures_cond, is->pictq.pictures_lock);
  SDL_UnlockMutex(is->pictq.pictures_lock);
  return -1;
}

int queue_picture(VideoState* is, AVFrame* frame, double pts) {
  EngineShared& e = engine();
  if (pts != 0)
    is->next_pts.store(pts);
  else
    pts = is->next_pts.load();
  const double d = frame_duration(is, frame);
  is->next_pts.store(is->next_pts.load() + d);
  if (d > 0) is->frame_seconds.store(d);
  // Already behind the clock that leads the channel by more than a picture: not worth
  // converting. The display step drops what still turns late in the queue.
  if (is->seek_settle.load() == 0 && !is->step_once.load() && d > 0 &&
      clock_lateness(is, pts) > d && is->decode_late_run < kMaxLateRun) {
    is->decode_late_run++;
    is->probes.pictures_dropped.fetch_add(1);
    return 0;
  }
  is->decode_late_run = 0;

  // The slot at write_slot is free while at most one picture waits, so the picture is
  // converted before the wait and only uploaded once the waiting one was shown: the
  // renderers present their newest upload.
  PictureSlot* slot = &is->pictq.pictures[is->pictq.write_slot];
  slot->duration = d;
  slot->after_skip = is->skip.resumed_at != kNoPts && pts >= is->skip.resumed_at - 0.5 * d;
  if (slot->after_skip) is->skip.resumed_at = kNoPts;
  if (!slot->pixels && wait_for_allocation(is, slot) < 0) return -1;
  const bool has_picture = slot->pixels && frame->pict_type != AV_PICTURE_TYPE_NONE;
  const bool planar = has_picture && planar_picture(frame) && primary_accepts_planar(is);
  bool converted = false;
  if (has_picture) {
    slot->width = e.surface_width;
    slot->height = e.surface_height;
    if (!planar) converted = convert_frame(frame, slot->pixels.get(), &is->scaler);
  }

  SDL_LockMutex(is->pictq.pictures_lock);
  while (is->pictq.pictures_queued >= 1 && !queue_aborted(is))
    SDL_CondWait(is->pictq.pictures_cond, is->pictq.pictures_lock);
  SDL_UnlockMutex(is->pictq.pictures_lock);
  if (queue_aborted(is)) return -1;
  if (planar)
    upload_planes_to_renderers(is, frame, slot);
  else if (converted)
    upload_to_renderers(is, slot->pixels.get());

  // One step pauses again before its picture can be seen: once this picture is queued the
  // display must not show it (or the next) as a picture of the running player.
  if (is->step_once.exchange(0) && !is->paused.load()) player_toggle_pause(is);
  SDL_LockMutex(is->pictq.pictures_lock);
  slot->pts = pts;
  slot->discard = 0;
  is->pictq.write_slot = (is->pictq.write_slot + 1) % 2;
  is->pictq.pictures_queued++;
  SDL_CondSignal(is->pictq.pictures_cond);
  SDL_UnlockMutex(is->pictq.pictures_lock);
  engine_wake_refresh(is->channel);
  return 0;
}

void handle_flush(VideoState* is) {
  avcodec_flush_buffers(is->video_codec);
  is->decode_stretches = 0;
  is->video_codec->skip_frame = AVDISCARD_DEFAULT;
  is->skip = SkipState{};
  clear_time_line();
  is->video_drained.store(0);
  is->flush_serial = is->seek_serial.load();
  // A picture stamped 0 takes the running time (queue_picture): after a seek that is the
  // seek's place, not the old one, or the first picture would carry the old place's time.
  is->next_pts.store(static_cast<double>(is->seek_target_us.load()) / 1000000.0);
  SDL_LockMutex(is->pictq.pictures_lock);
  is->pictq.pictures[0].discard = 1;
  is->pictq.pictures[1].discard = 1;
  // A paused display would not look at its queue again by itself.
  if (is->pictq.pictures_queued != 0) engine_wake_refresh(is->channel);
  while (is->pictq.pictures_queued != 0 && !queue_aborted(is))
    SDL_CondWait(is->pictq.pictures_cond, is->pictq.pictures_lock);
  is->last_shown_pts.store(kNoPts);
  is->last_gap = 0;
  is->due_time.store(engine_now_s());
  is->pictq.late_pts = kNoPts;
  SDL_UnlockMutex(is->pictq.pictures_lock);
}

// Late test against the master clock; 1 for an on-time picture, 0 for a late one.
int check_late(VideoState* is, std::int64_t ts) {
  if (!master_is_audio(is)) return 1;
  int r = 1;
  SDL_LockMutex(is->pictq.pictures_lock);
  const double last = is->last_shown_pts.load();
  if (last != kNoPts && ts != 0) {
    const double diff = get_video_clock(is) - get_master_clock(is);
    const double pts = ts * av_q2d(is->video_track->time_base);
    const double gap = pts - last;
    if (std::fabs(diff) < 10.0 && gap > 0 && gap < 10.0 && diff + gap - is->queue_delay < 0) {
      is->pictq.late_pts = pts;
      r = 0;
    }
  }
  SDL_UnlockMutex(is->pictq.pictures_lock);
  return r;
}

// Handles one decoded frame; -1 ends the thread.
int handle_frame(VideoState* is, AVFrame* frame) {
  std::int64_t ts = frame->best_effort_timestamp;
  if (ts == AV_NOPTS_VALUE) ts = 0;
  int r = check_late(is, ts);
  if (r == 1) is->decode_return_time = engine_now_s();

  const int settle = is->seek_settle.load();
  const double exact = is->exact_target_pts.load();
  const bool after_flush = is->flush_serial == is->seek_serial.load();
  if (exact != kNoPts && after_flush && settle > 0) {
    // An exact seek: every picture before the target is dropped unconverted, and the
    // settling waits for the target (a paused decoder keeps going until it is queued).
    const double pts = ts * av_q2d(is->video_track->time_base);
    if (pts < exact - 0.5 * frame_duration(is, frame)) {
      if (settle == 4) is->seek_settle.store(3);
      return 0;
    }
    is->exact_target_pts.store(kNoPts);
    if (settle == 4) is->seek_settle.store(3);
  } else if (settle == 4) {
    if (r > 0 && after_flush) {
      // The packet's decoding time in ms (in the stream's time base units it would not
      // be comparable with the target).
      std::int64_t dts =
          frame->pkt_dts != AV_NOPTS_VALUE ? frame->pkt_dts : frame->best_effort_timestamp;
      double dts_ms = dts == AV_NOPTS_VALUE ? 0 : dts * av_q2d(is->video_track->time_base) * 1000.0;
      if (is->demuxer_is_avi.load() || is->seek_target_us.load() / 1000.0 - dts_ms < 100)
        is->seek_settle.store(3);
    }
    return 0;
  }
  // A seek that lands meanwhile stores 4 again; the count-down must not overwrite it.
  if (int seen = settle; settle > 0 && r > 0)
    is->seek_settle.compare_exchange_strong(seen, settle - 1);

  const double now = engine_now_s();
  is->queue_delay = now - is->decode_return_time;
  if (std::fabs(is->queue_delay) > 1.0) is->queue_delay = 0;

  const double pts = ts * av_q2d(is->video_track->time_base);
  if (queue_picture(is, frame, pts) < 0) return -1;
  SDL_Delay(1);
  return 0;
}

// Above normal speed a channel whose decoder cannot keep up leaves out what the display
// could not show in time: first the pictures nothing refers to (the decoder skips them
// while the packets come late), then, once late on screen, everything up to a key
// picture (pictures after a left-out one could not be decoded right). Lateness is judged
// on each packet before it is decoded: the display's time line now against the packet's
// time, plus the time the decoder holds a packet before its picture comes out.
// Leaving out pays only while the key picture reached is not much ahead of the line: the
// decoder can work ahead by the few pictures its threads and the queue hold, and beyond
// that it would wait, idle, for the display. So pictures are left out once the next key
// picture would be late, or at most that early, when it is reached; a channel later than
// kSkipLateMaxS leaves out whatever the key picture's lead.
constexpr double kSkipLateS = 0.05;    // wall seconds on screen
constexpr double kSkipLateMaxS = 0.5;  // wall seconds on screen

// The key picture after `pts` from the key pictures seen so far; kNoPts before two.
double next_key_after(const SkipState& k, double pts) {
  if (k.last_key == kNoPts || k.gop <= 0) return kNoPts;
  const double n = std::max(1.0, std::ceil((pts - k.last_key) / k.gop - 1e-6));
  return k.last_key + n * k.gop;
}

// Whether leaving out from `pts` (`late` seconds late on screen) up to the next key picture
// pays, as above.
bool skip_pays(const VideoState* is, double pts, double late, double speed) {
  if (late > kSkipLateMaxS) return true;
  if (late <= kSkipLateS) return false;
  const SkipState& k = is->skip;
  const double key = next_key_after(k, pts);
  if (key == kNoPts) return false;
  const double frame = is->frame_seconds.load();
  const double lead_allowed = k.latency + (frame > 0 ? frame : 1.0 / kAssumedAviFrameRate) / speed;
  return late - (key - pts) / speed >= -lead_allowed;
}

double seconds_of(const VideoState* is, std::int64_t ts) {
  return ts == AV_NOPTS_VALUE ? kNoPts : ts * av_q2d(is->video_track->time_base);
}

void use_non_ref_skipping(VideoState* is, bool on) {
  SkipState& k = is->skip;
  if (on == k.non_ref) return;
  k.non_ref = on;
  is->video_codec->skip_frame = on ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

void note_left_out(SkipState* k, double pts) {
  constexpr int kMaxRuns = SkipState::kOpenRuns;
  const bool fresh = !k->in_run;
  if (fresh) {
    k->in_run = true;
    k->runs++;
  }
  if (pts == kNoPts) return;  // counted, but no gap can tell it
  if (fresh || k->open_run_count == 0) {
    // Never so many runs before a picture comes out; the oldest would just miscount.
    if (k->open_run_count == kMaxRuns) {
      std::copy(k->open_runs + 1, k->open_runs + kMaxRuns, k->open_runs);
      k->open_run_count--;
    }
    k->open_runs[k->open_run_count++] = {pts, pts, 0};
  }
  SkipState::Run& r = k->open_runs[k->open_run_count - 1];
  r.first = std::min(r.first, pts);
  r.last = std::max(r.last, pts);
  r.count++;
}

// True when the packet is left undecoded.
bool leave_out(VideoState* is, const AVPacket* pkt) {
  SkipState& k = is->skip;
  if (pkt->size == 0) {
    k.to_key = false;  // the end: the decoder hands out what it holds
    return false;
  }
  if (!k.to_key && !k.non_ref && is->speed.load() <= 1.0) return false;
  const bool key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
  const double pts = seconds_of(is, pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts);
  const double now = engine_now_s();
  double line = time_line_at(is, now);
  if (is->seek_settle.load() != 0 || is->step_once.load() ||
      is->flush_serial != is->seek_serial.load())
    line = kNoPts;
  if (line == kNoPts || pts == kNoPts) {
    use_non_ref_skipping(is, false);
    // Without a line (a pause, a step, a speed change) a run still ends at a key picture
    // only: what follows a left-out picture cannot be decoded right.
    if (!k.to_key) return false;
    if (key) {
      k.to_key = false;
      k.in_run = false;
      k.resumed_at = pts;
      return false;
    }
    is->probes.pictures_skipped.fetch_add(1);
    note_left_out(&k, pts);
    return true;
  }
  const double speed = is->speed.load();
  const double late = (line - pts) / speed + k.latency;
  if (key) {
    if (k.last_key != kNoPts && pts > k.last_key) k.gop = pts - k.last_key;
    k.last_key = pts;
    const bool skip = skip_pays(is, pts, late, speed);
    if (k.to_key && !skip) k.resumed_at = pts;
    k.to_key = skip;
  } else if (!k.to_key && skip_pays(is, pts, late, speed)) {
    k.to_key = true;
  }
  if (k.to_key) {
    is->probes.pictures_skipped.fetch_add(1);
    note_left_out(&k, pts);
    return true;
  }
  k.in_run = false;
  use_non_ref_skipping(is, late > 0);
  // Pictures decoded meanwhile are looked at for gaps a little longer than the decoder
  // holds them.
  if (k.non_ref) k.non_ref_tail = is->video_codec->thread_count + 4;
  k.sent[k.next_sent] = {pts, now, k.runs};
  k.next_sent = (k.next_sent + 1) % static_cast<int>(std::size(k.sent));
  return false;
}

// Follows the decoder's delay and counts the non-reference pictures it skipped: the gaps
// between decoded pictures that no left-out run explains.
void note_decoded(VideoState* is, const AVFrame* frame) {
  SkipState& k = is->skip;
  const double pts = seconds_of(is, frame->best_effort_timestamp);
  if (pts == kNoPts || is->speed.load() <= 1.0) {
    // Nothing is skipped here, so no gap is the decoder's.
    k.last_decoded = kNoPts;
    k.non_ref_tail = 0;
    return;
  }
  for (const SkipState::Sent& s : k.sent) {
    if (s.pts == kNoPts || s.runs != k.runs || std::fabs(s.pts - pts) > 1e-6) continue;
    const double sample = engine_now_s() - s.wall;
    k.latency = k.latency == 0 ? sample : 0.75 * k.latency + 0.25 * sample;
    break;
  }
  const bool counting = k.non_ref_tail > 0;
  if (counting) k.non_ref_tail--;
  const double d = frame_duration(is, frame);
  const double last = k.last_decoded;
  k.last_decoded = pts;
  if (last == kNoPts || pts <= last || d <= 0) return;
  long missing = std::lround((pts - last) / d) - 1;
  // Runs the decoded pictures have passed are done with; those between the two pictures
  // are not the decoder's skips.
  int kept = 0;
  for (int i = 0; i < k.open_run_count; i++) {
    const SkipState::Run& r = k.open_runs[i];
    if (r.last >= pts) {
      k.open_runs[kept++] = r;
      continue;
    }
    if (r.first > last) missing -= r.count;
  }
  k.open_run_count = kept;
  if (counting && missing > 0)
    is->probes.non_reference_skipped.fetch_add(static_cast<int>(missing));
}

constexpr int kDropsBeforeMoreThreads = 0;
constexpr int kMaxDecodeThreads = 4;
// Share of the time between two key pictures the decoder may spend decoding (about half on
// a machine with room to spare), and the stretches that count: a longer one had a pause.
constexpr double kBusyShare = 0.8;
constexpr double kMinBusySpanS = 0.2;
constexpr double kMaxBusySpanS = 3.0;

// Hands every picture the decoder has ready to the queue. Negative when the thread must stop.
int receive_pictures(VideoState* is, AVFrame* frame) {
  for (;;) {
    const double t0 = engine_now_s();
    const int r = avcodec_receive_frame(is->video_codec, frame);
    is->decode_busy_s += engine_now_s() - t0;
    if (r == AVERROR_EOF) {
      is->video_drained.store(1);
      return 0;
    }
    if (r < 0) return 0;
    if (const double slow = is->probes.slow_decoding_s.load(); slow > 0)
      SDL_Delay(static_cast<Uint32>(std::lround(slow * 1000)));
    note_decoded(is, frame);
    const int h = handle_frame(is, frame);
    av_frame_unref(frame);
    if (h < 0) return -1;
  }
}

// A speed that asks for another number of frame threads gets a new decoder at the next key
// picture, which needs nothing decoded before it; the old decoder first hands out the
// pictures its threads hold. False when the thread must stop.
bool match_threads_to_speed(VideoState* is, const AVPacket* pkt, AVFrame* frame) {
  if ((pkt->flags & AV_PKT_FLAG_KEY) == 0) return true;
  // A busy machine decodes slower than the rule counts on: a picture that went late since the
  // last key picture, or a decoder busy most of the time between two key pictures, doubles
  // the threads for the rest of the clip. The first stretch after an open or a seek fills
  // the queues at full speed (its business says nothing of the machine), and what went late
  // around a seek does not count.
  const int drops = is->probes.pictures_dropped.load();
  const int asked = is->probes.decode_threads.load();
  const double now = engine_now_s();
  const double span = now - is->decode_busy_since;
  const bool busy = is->decode_stretches >= 2 && span > kMinBusySpanS && span < kMaxBusySpanS &&
                    is->decode_busy_s > kBusyShare * span;
  const bool late = is->decode_stretches >= 1 && drops - is->drops_at_key > kDropsBeforeMoreThreads;
  if ((late || busy) && asked < kMaxDecodeThreads && asked < SDL_GetCPUCount())
    is->decode_boost.fetch_add(1);
  is->drops_at_key = drops;
  is->decode_busy_since = now;
  is->decode_busy_s = 0;
  is->decode_stretches++;
  const int wanted =
      std::min({video_decode_threads_for(is, is->video_track) << is->decode_boost.load(),
                kMaxDecodeThreads, std::max(1, SDL_GetCPUCount())});
  if (wanted == asked) return true;
  AVCodecContext* fresh = open_video_decoder(is->video_track, wanted);
  if (!fresh) return true;  // the one there goes on
  if (!is->video_drained.load()) {
    avcodec_send_packet(is->video_codec, nullptr);
    if (receive_pictures(is, frame) < 0) {
      avcodec_free_context(&fresh);
      return false;
    }
  }
  fresh->skip_frame = is->video_codec->skip_frame;  // the skipping above normal speed goes on
  avcodec_free_context(&is->video_codec);
  is->video_codec = fresh;
  is->video_drained.store(0);
  is->probes.decode_threads.store(wanted);
  is->probes.decoder_rebuilds.fetch_add(1);
  return true;
}

}  // namespace

void catch_up_secondary(VideoState* is) {
  EngineShared& e = engine();
  const int ch = is->channel;
  std::lock_guard<std::mutex> lk(e.upload_lock[ch]);
  IRenderable* r = e.secondary_renderer[ch].get();
  if (!r) return;
  if (is->newest_upload) {
    upload_to(ch, r, is->newest_upload, is->newest_upload_mirror);
    return;
  }
  if (!is->newest_frame || !is->newest_frame->data[0] || !engine_may_draw(ch)) return;
  if (r->AcceptsPlanar() &&
      r->UploadPlanar(planes_of(is->newest_frame), is->newest_upload_mirror) !=
          RenderResult::kNotAvailable)
    return;
  // A renderer that wants packed pictures, when the primary took planes (not so with
  // renderers of one kind); its own converter, since the decode thread's is in use.
  const std::size_t bytes = static_cast<std::size_t>(e.surface_width) * e.surface_height *
                            static_cast<std::size_t>(target_bytes_per_pixel());
  std::unique_ptr<std::uint8_t[]> packed(new (std::nothrow) std::uint8_t[bytes]);
  SwsContext* scaler = nullptr;
  if (packed && convert_frame(is->newest_frame, packed.get(), &scaler))
    r->UploadPicture(packed.get(), nullptr, nullptr, is->newest_upload_mirror);
  sws_freeContext(scaler);
}

void alloc_picture(VideoState* is) {
  int expected = 1;
  if (!is->pictq.alloc_state.compare_exchange_strong(expected, 2)) return;
  EngineShared& e = engine();
  PictureSlot* slot = &is->pictq.pictures[is->pictq.write_slot];
  slot->width = e.surface_width;
  slot->height = e.surface_height;
  const std::size_t bytes = static_cast<std::size_t>(e.surface_width) * e.surface_height *
                            static_cast<std::size_t>(target_bytes_per_pixel());
  slot->pixels.reset(engine_allocation_should_fail(AllocSite::kPicture) ? nullptr
                                                                        : new (std::nothrow)
                                                                              std::uint8_t[bytes]);
  if (!slot->pixels)
    LogErrorf("[%d] Cannot allocate a picture of %zu bytes\n", is->channel, bytes);
  else
    std::memset(slot->pixels.get(), 0, bytes);
  SDL_LockMutex(is->pictq.pictures_lock);
  slot->ready = 1;
  is->pictq.alloc_state.store(0);
  SDL_CondSignal(is->pictq.pictures_cond);
  SDL_UnlockMutex(is->pictq.pictures_lock);
}

int SDLCALL video_decode_thread(void* arg) {
  auto* is = static_cast<VideoState*>(arg);
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  if (!frame || !pkt) {
    av_frame_free(&frame);
    av_packet_free(&pkt);
    return 0;
  }
  bool stop = false;
  while (!stop) {
    // Paused: asleep until something changes (a resume, a step, a seek, the end).
    for (;;) {
      const std::uint64_t seen = player_wakes(is);
      if (!is->paused.load() || queue_aborted(is) || is->seek_settle.load() != 0) break;
      player_idle_wait(is, seen, kIdleRecheckS);
    }
    if (packet_fifo_get(&is->video_queue, pkt) < 0) break;
    if (is_flush_packet(pkt)) {
      pkt->data = nullptr;
      handle_flush(is);
      continue;
    }
    if (leave_out(is, pkt)) {
      av_packet_unref(pkt);
      continue;
    }
    if (pkt->size > 0 && !match_threads_to_speed(is, pkt, frame)) break;
    int r;
    if (pkt->size == 0)
      r = is->video_drained.load() ? AVERROR_EOF : avcodec_send_packet(is->video_codec, nullptr);
    else {
      const double t0 = engine_now_s();
      r = avcodec_send_packet(is->video_codec, pkt);
      is->decode_busy_s += engine_now_s() - t0;
    }
    av_packet_unref(pkt);
    (void)r;  // decoder errors yield no picture
    if (receive_pictures(is, frame) < 0) stop = true;
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  return 0;
}

}  // namespace kavrin
