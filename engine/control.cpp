// Player operations called from the main view's thread.
#include "engine/engine_events.h"
#include "engine/player.h"
#include "engine/player_internal.h"

extern "C" {
#include <libavutil/error.h>
}

namespace kavrin {

void player_toggle_pause(VideoState* is) {
  if (!is) return;
  if (is->paused.load()) {
    const double now = engine_now_s();
    is->due_time.store(is->due_time.load() + now + is->video_clock_offset.load() -
                       is->video_clock_time.load());
    if (is->demux_pause_result.load() != AVERROR(ENOSYS))
      is->video_clock_time.store(now + is->video_clock_offset.load());
    is->video_clock_offset.store(is->video_clock_time.load() - now);
  }
  is->paused.store(!is->paused.load());
}

void player_close(VideoState* is) {
  if (!is) return;
  EngineShared& e = engine();
  const int ch = is->channel;
  VideoState* expected = is;
  e.current_player[ch].compare_exchange_strong(expected, nullptr);
  e.render_skipped[ch].store(1);
  e.eof[ch].store(1);

  is->quit_requested.store(1);
  if (is->demux_tid) SDL_WaitThread(is->demux_tid, nullptr);
  if (is->refresh_tid) SDL_WaitThread(is->refresh_tid, nullptr);
  // No event may reach the state once it is freed: leave the registry (which waits for
  // a dispatch in progress) and drop whatever is still queued for this player.
  engine_unregister_player(is);
  engine_remove_events(-1, is);
  is->refresh_queued.store(0);

  for (PictureSlot& s : is->pictures) s.pixels.reset();
  SDL_DestroyCond(is->pictures_cond);
  SDL_DestroyMutex(is->pictures_lock);
  sws_freeContext(is->scaler);
  delete is;
}

int player_engine_start_core() {
  av_log_set_level(AV_LOG_QUIET);
  av_log_set_flags(AV_LOG_SKIP_REPEATED);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return 0;
  // Without a sound device the players go on without sound.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    std::fprintf(stderr, "SDL audio: %s\n", SDL_GetError());
  SDL_EventState(SDL_WINDOWEVENT, SDL_IGNORE);
  SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
  if (engine_event_thread_start() < 0) return 0;
  return 1;
}

void player_engine_stop_core() { engine_event_thread_stop(); }

}  // namespace kavrin
