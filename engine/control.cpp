// Player operations called from the main view's thread.
#include <cmath>

#include "engine/engine_events.h"
#include "engine/player.h"
#include "engine/player_internal.h"

extern "C" {
#include <libavutil/error.h>
}

namespace kavrin {
namespace {

constexpr std::uint32_t kRedrawSuppressMs = 200;
// At 5 ms per check, player_close waits about five seconds at most.
constexpr int kCloseRefreshChecks = 1000;
// A momentarily empty audio queue is asked again, but not for ever: the demux thread may
// be waiting for the audio device lock that the discard holds.
constexpr int kDiscardEmptyPolls = 200;

bool suspended(int ch) { return engine().suspended[ch].load() != 0; }

// Records that drawing was left out while the channel was suspended.
void note_suspended(int ch) {
  if (suspended(ch)) engine().render_skipped[ch].store(1);
}

// Renderer work of the view, on the engine event thread, skipped while suspended.
void on_renderer(int ch, bool secondary, void (*fn)(IRenderable*)) {
  if (!engine_may_draw(ch)) return;
  engine_call(
      [ch, secondary, fn] {
        EngineShared& s = engine();
        // Looked up when the call runs, not when it is queued, so a renderer replaced or removed
        // in between is not used.
        IRenderable* r = secondary ? s.secondary_renderer[ch].get() : s.renderer[ch].get();
        if (r) fn(r);
      },
      true);
}

void redraw(IRenderable* r) { r->Redraw(); }
void remove_selection(IRenderable* r) { r->RemoveOverlay(1); }

// A channel whose demuxer failed reports the other channel while that one plays, so the
// clip runs to the good channel's end instead of stopping at once.
const VideoState* reporter(const VideoState* is) {
  if (!is || is->has_demuxer.load()) return is;
  EngineShared& e = engine();
  const int ch = is->channel;
  if ((ch != 0 && ch != 1) || e.pictureless[ch].load() != 1 || e.current_player[ch].load() != is)
    return is;
  const VideoState* other = e.current_player[1 - ch].load();
  return other && other->has_demuxer.load() ? other : is;
}

bool can_report(const VideoState* is) {
  return is && is->has_demuxer.load() && engine().ended[is->channel].load() != 1;
}

void seek_common(VideoState* is, std::int64_t target, double exact_pts = kNoPts) {
  if (is->seek_pending.load()) return;
  is->seek_exact_pts.store(exact_pts);
  is->seek_flags.store(is->seek_flags.load() & ~AVSEEK_FLAG_BYTE);
  is->seek_target_us.store(target);
  is->frames_since_seek.store(0);
  engine().line_epoch.fetch_add(1);
  is->seek_pending.store(1);
  player_wake(is);
}

// Drops audio packets that lie before the shown picture; the audio callback is held off
// by the device lock meanwhile.
void discard_early_audio(VideoState* is) {
  // The stream closes under this lock at a clip's end: nothing of it is read outside.
  std::lock_guard<std::mutex> lk(is->audio_close_mutex);
  if (!player_has_audio(is) || !is->audio_packet || !is->audio_track ||
      is->audio_track->time_base.den == 0)
    return;
  const double tb = is->audio_time_unit.load();
  const double shown = is->last_shown_pts.load();
  SDL_AudioDeviceID dev = engine().audio_device.load();
  if (dev) SDL_LockAudioDevice(dev);
  int empty_polls = 0;
  bool moved = false;
  for (;;) {
    AVPacket* p = is->audio_packet;
    const double t = (p->data && p->pts != AV_NOPTS_VALUE) ? p->pts * tb : kNoPts;
    if (!(t < shown)) break;
    moved = true;
    av_packet_unref(p);
    is->audio_packet_pending = 0;
    int r = packet_fifo_get(&is->audio_queue, p);
    if (r < 0) break;
    if (r == 0) {
      if (++empty_polls > kDiscardEmptyPolls) break;
      SDL_Delay(1);
      continue;
    }
    if (is_flush_packet(p)) {
      // The decoder must still see the marker.
      p->data = nullptr;
      avcodec_flush_buffers(is->audio_codec);
      is->audio_decoder_drained = 0;
      continue;
    }
    is->audio_packet_pending = 1;
    if (p->pts != AV_NOPTS_VALUE) is->audio_decoded_time = p->pts * tb;
  }
  if (moved) {
    // The rest of the decoded frame belongs to the old place too, and until the device
    // asks again the sound clock tells the new one.
    is->play_index = static_cast<int>(is->play_size);
    const double t = is->audio_decoded_time;
    is->audio_clock.set(t, engine_now_s());
  }
  if (dev) SDL_UnlockAudioDevice(dev);
}

}  // namespace

void player_pause(VideoState* is) {
  if (!is) return;
  engine().line_epoch.fetch_add(1);
  is->show_immediately.store(0);
  {
    std::lock_guard<std::mutex> lock(is->pause_lock);
    is->paused.store(1);
  }
  note_suspended(is->channel);
  player_wake(is);
}

void player_resume(VideoState* is) {
  if (!is) return;
  engine().line_epoch.fetch_add(1);
  is->speed.store(1.0);
  is->step_once.store(0);
  is->show_immediately.store(0);
  engine().render_skipped[is->channel].store(0);
  engine_push_event(EV_RESUME, is);
  note_suspended(is->channel);
  player_wake(is);
}

void player_toggle_pause(VideoState* is) {
  if (!is) return;
  engine().line_epoch.fetch_add(1);
  {
    std::lock_guard<std::mutex> lock(is->pause_lock);
    if (is->paused.load()) {
      const double now = engine_now_s();
      is->due_time.store(is->due_time.load() + now + is->video_clock.offset.load() -
                         is->video_clock.time.load());
      if (is->demux_pause_result.load() != AVERROR(ENOSYS))
        is->video_clock.time.store(now + is->video_clock.offset.load());
      is->video_clock.offset.store(is->video_clock.time.load() - now);
    }
    is->paused.store(!is->paused.load());
  }
  player_wake(is);
  // A closed sound device opens again at once, not at the event thread's next look.
  if (!is->paused.load() && is->audio_suspended.load())
    engine_call([] { audio_idle_check(); }, false);
}

void player_step(VideoState* is) {
  if (!is) return;
  engine().line_epoch.fetch_add(1);
  is->speed.store(1.0);
  is->show_immediately.store(1);
  is->step_picture.store(1);
  // Armed before the pause is lifted, so the decoder cannot queue a second picture.
  is->step_once.store(1);
  if (is->paused.load()) player_toggle_pause(is);
  note_suspended(is->channel);
  player_wake(is);
}

void player_seek_to_us(VideoState* is, std::int64_t target_us) {
  if (!is) return;
  // Channel 1 is shifted by the rear offset: with 1.5 s, a target of 10 s becomes 8.5 s. Targets
  // before the start become 0.
  if (is->channel == 1)
    target_us -= static_cast<std::int64_t>(engine().rear_offset.load() * 1000000.0);
  if (target_us <= 0) target_us = 0;
  seek_common(is, target_us);
}

void player_seek_exact_us(VideoState* is, std::int64_t target_us) {
  if (!is) return;
  if (is->channel == 1)
    target_us -= static_cast<std::int64_t>(engine().rear_offset.load() * 1000000.0);
  if (target_us <= 0) target_us = 0;
  seek_common(is, target_us, static_cast<double>(target_us) / 1000000.0);
}

double player_frame_seconds(const VideoState* is) {
  if (!is) return 0;
  const double d = is->frame_seconds.load();
  if (d > 0) return d;
  if (is->video_track) {
    const AVRational r = is->video_track->avg_frame_rate;
    if (r.num > 0 && r.den > 0) return av_q2d(av_inv_q(r));
  }
  return 0;
}

void player_seek_to_fraction(VideoState* is, double fraction) {
  if (!is || !is->has_demuxer.load()) return;
  std::int64_t target =
      static_cast<std::int64_t>(static_cast<double>(is->duration_us.load()) * fraction);
  // The same shift as in player_seek_to_us, applied after the fraction has been turned into
  // microseconds.
  if (is->channel == 1)
    target += static_cast<std::int64_t>(engine().rear_offset.load() * -1000000.0);
  if (target <= 0) target = 0;
  seek_common(is, target);
}

void player_set_speed(VideoState* is, int n, int faster) {
  if (!is || n <= 0) return;
  is->speed.store(faster ? static_cast<double>(n) : 1.0 / n);
  engine().line_epoch.fetch_add(1);
  is->show_immediately.store(0);
  if (is->channel == 0 && player_has_audio(is)) discard_early_audio(is);
  if (!suspended(is->channel)) player_refresh(is, 0);
  player_wake(is);
}

std::int64_t player_get_position_seconds(const VideoState* is) {
  is = reporter(is);
  if (!can_report(is)) return -1;
  const double next = is->next_pts.load();
  if (next < 0) return 0;
  return static_cast<std::int64_t>(next);
}

double player_get_fraction(const VideoState* is) {
  is = reporter(is);
  if (!can_report(is)) return -1.0;
  const double next = is->next_pts.load();
  const std::int64_t duration = is->duration_us.load();
  if (next < 0 || duration <= 0) return 0.0;
  return next * 1000000.0 / static_cast<double>(duration);
}

void player_refresh(VideoState* is, int also_secondary) {
  if (!is) return;
  EngineShared& e = engine();
  const int ch = is->channel;
  const std::uint32_t since = engine_tick_ms() - e.last_activity_tick[ch].load();
  const std::uint32_t age = since > 0x80000000u ? 0u - since : since;
  if (!is->paused.load() && age <= kRedrawSuppressMs && e.eof[ch].load() != 1) {
    // The next picture is close; a slow one is redrawn by the display step instead.
    if (is->speed.load() < 0.5) {
      is->redraw_pending.store(1);
      engine_wake_refresh(ch);
    }
    return;
  }
  on_renderer(ch, false, redraw);
  if (also_secondary && is->zoom_on.load() == 1) on_renderer(ch, true, redraw);
}

void player_set_mirror(VideoState* is, int mirror) {
  if (!is) return;
  EngineShared& e = engine();
  const int ch = is->channel;
  {
    // Under the upload lock no picture goes up meanwhile: each surface turns once, and
    // the secondary's catch-up picture follows the new flag.
    std::lock_guard<std::mutex> lk(e.upload_lock[ch]);
    e.mirror[ch].store(mirror);
    is->newest_upload_mirror = mirror;
    if (engine_may_draw(ch)) {
      for (auto* slot : {&e.renderer[ch], &e.secondary_renderer[ch]})
        if (IRenderable* r = slot->get()) r->SetMirror(mirror);
    }
  }
  player_refresh(is, 1);
}

void player_set_fullscreen(VideoState* is, int mode) {
  EngineShared& e = engine();
  if (!is) {
    if (mode == 0) e.fullscreen_state.store(0xFFFF0000u);
    return;
  }
  const int ch = is->channel;
  if (!suspended(ch)) on_renderer(ch, false, remove_selection);
  // Channel in the upper 16 bits, mode in the lower: channel 1 in mode 2 is 0x00010002, and
  // 0xFFFF0000 means no channel is fullscreen.
  e.fullscreen_state.store(mode == 0 ? 0xFFFF0000u
                                     : (static_cast<std::uint32_t>(ch) << 16) |
                                           (static_cast<std::uint32_t>(mode) & 0xFFFF));
  if (!suspended(ch)) on_renderer(ch, false, redraw);
}

RenderResult player_capture(VideoState* is, std::unique_ptr<std::uint8_t[]>* pixels, int* width,
                            int* height, int* stride) {
  if (!is) return RenderResult::kNoPicture;
  const int ch = is->channel;
  if (suspended(ch)) {
    engine().render_skipped[ch].store(1);
    return RenderResult::kNoPicture;
  }
  RenderResult hr = RenderResult::kNoPicture;
  engine_call(
      [&] {
        if (IRenderable* r = engine().renderer[ch].get())
          hr = r->CapturePicture(pixels, width, height, stride);
      },
      true);
  return hr;
}

void player_clear_frames() {
  engine_call(
      [] {
        EngineShared& e = engine();
        for (int ch = 0; ch < 2; ch++) {
          if (e.renderer[ch]) e.renderer[ch]->ResetFrames();
          if (e.secondary_renderer[ch]) e.secondary_renderer[ch]->ResetFrames();
          // A magnified view started later must not bring the forgotten picture back.
          if (VideoState* p = e.current_player[ch].load()) {
            std::lock_guard<std::mutex> lk(e.upload_lock[ch]);
            p->newest_upload = nullptr;
            if (p->newest_frame) av_frame_unref(p->newest_frame);
          }
        }
      },
      true);
}

void player_close(VideoState* is) {
  if (!is) return;
  EngineShared& e = engine();
  const int ch = is->channel;
  VideoState* expected = is;
  e.current_player[ch].compare_exchange_strong(expected, nullptr);
  if (!suspended(ch)) {
    on_renderer(ch, false, remove_selection);
    on_renderer(ch, false, redraw);
    if (is->zoom_on.load() == 1) on_renderer(ch, true, redraw);
  }
  e.render_skipped[ch].store(1);
  e.eof[ch].store(1);

  is->quit_requested.store(1);
  player_wake(is);
  if (is->demux_tid) SDL_WaitThread(is->demux_tid, nullptr);
  if (is->refresh_tid) SDL_WaitThread(is->refresh_tid, nullptr);
  for (int i = 0;
       i < kCloseRefreshChecks && is->refresh_queued.load() == 1 && engine_event_thread_running();
       i++)
    SDL_Delay(5);
  // Whatever the timing, no event may reach the state once it is freed: leave the
  // registry (which waits for a dispatch in progress) and drop what is still queued.
  engine_unregister_player(is);
  engine_remove_events(-1, is);

  for (PictureSlot& s : is->pictq.pictures) s.pixels.reset();
  av_frame_free(&is->newest_frame);
  SDL_DestroyCond(is->pictq.pictures_cond);
  SDL_DestroyMutex(is->pictq.pictures_lock);
  sws_freeContext(is->scaler);
  delete is;
}

}  // namespace kavrin
