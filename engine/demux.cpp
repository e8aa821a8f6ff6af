// Opening a recording and the demux thread.
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/engine_events.h"
#include "engine/player.h"
#include "engine/player_internal.h"
#include "platform/log.h"

extern "C" {
#include <libavutil/avstring.h>
}

namespace kavrin {
namespace {

// FFmpeg polls this during blocking reads, and a non-zero answer aborts them; without it a stalled
// input would keep the thread from seeing the quit request.
int decode_interrupt_cb(void* opaque) {
  return static_cast<VideoState*>(opaque)->quit_requested.load(std::memory_order_relaxed);
}

enum class DemuxResult { kEnd, kFailed, kNone };

// The channel shows no pictures (its video could not be opened, or its demuxer failed):
// the other channel is not paced against it and its pane shows no picture.
void mark_pictureless(VideoState* is) {
  const int ch = is->channel;
  if (engine().pictureless[ch].exchange(1) == 1) return;
  engine_call(
      [ch] {
        if (IRenderable* r = engine().renderer[ch].get()) r->ResetFrames();
      },
      true);
}

void free_state(VideoState* is) {
  if (is->pictq.pictures_cond) SDL_DestroyCond(is->pictq.pictures_cond);
  if (is->pictq.pictures_lock) SDL_DestroyMutex(is->pictq.pictures_lock);
  delete is;
}

bool audio_open(const VideoState* is) { return is->audio_index.load() >= 0; }
bool video_open(const VideoState* is) { return is->video_index.load() >= 0; }

// A queue without a lock has not been set up and counts as empty, which lets the loop ask both
// queues even when one stream is not open.
int queue_bytes(PacketFifo& q) {
  if (!q.lock) return 0;
  SDL_LockMutex(q.lock);
  int b = q.bytes;
  SDL_UnlockMutex(q.lock);
  return b;
}

int queue_count(PacketFifo& q) {
  if (!q.lock) return 0;
  SDL_LockMutex(q.lock);
  int c = q.count;
  SDL_UnlockMutex(q.lock);
  return c;
}

// A packet without data tells a decoder that no more input follows, so that it gives out the
// pictures or samples it still holds.
void put_empty_packet(PacketFifo* q, int stream_index) {
  AVPacket* p = av_packet_alloc();
  if (!p) return;
  p->stream_index = stream_index;
  packet_fifo_put(q, p);
  av_packet_free(&p);
}

// Mutes the engine volume, remembering a non-zero one for later.
void save_and_mute(VideoState* is) {
  EngineShared& e = engine();
  int v = e.volume.load();
  if (v != 0) e.saved_volume.store(v);
  e.volume.store(0);
  is->muted_at_end.store(1);
}

// Undoes the end-of-channel mute of this player only.
void restore_volume(VideoState* is) {
  if (is->muted_at_end.exchange(0)) engine().volume.store(engine().saved_volume.load());
}

// Bytes of one sample frame of a PCM stream, 0 for other codecs.
int pcm_frame_bytes(const AVCodecParameters* par) {
  const int bits = av_get_bits_per_sample(par->codec_id);
  const int channels = par->ch_layout.nb_channels;
  return bits > 0 && bits % 8 == 0 && channels > 0 ? bits / 8 * channels : 0;
}

// Recorder AVIs of the text-stream layout state one sound chunk (1600 samples at 16 kHz)
// as the time base while the demuxer counts the time stamps in samples: the sound would
// run 1600 times too fast. True when two stamps `delta` apart, around a packet of
// `samples` sample frames, count samples although the time base says otherwise.
bool stamps_count_samples(const AVStream* st, std::int64_t delta, std::int64_t samples) {
  const int rate = st->codecpar->sample_rate;
  if (rate <= 0 || samples <= 0 || delta != samples) return false;
  const double by_base = static_cast<double>(delta) * av_q2d(st->time_base);
  const double by_count = static_cast<double>(samples) / rate;
  return std::fabs(by_base - by_count) > 0.5 * by_count;
}

// The stream's time stamps count samples: its time base becomes one sample, which also
// puts the demuxer's seeks of the sound at the right place.
void use_sample_time_base(VideoState* is, AVStream* st) {
  st->time_base = AVRational{1, st->codecpar->sample_rate};
  is->audio_time_unit.store(av_q2d(st->time_base));
}

// The same test on the first two entries of the stream's index, before any packet.
void check_audio_time_base(VideoState* is, AVStream* st) {
  const int frame_bytes = pcm_frame_bytes(st->codecpar);
  if (frame_bytes == 0 || avformat_index_get_entries_count(st) < 2) return;
  const AVIndexEntry* a = avformat_index_get_entry(st, 0);
  const AVIndexEntry* b = avformat_index_get_entry(st, 1);
  if (a && b && stamps_count_samples(st, b->timestamp - a->timestamp, a->size / frame_bytes))
    use_sample_time_base(is, st);
}

// Files without an index: the first two sound packets tell.
struct AudioStampProbe {
  int seen = 0;
  std::int64_t pts = AV_NOPTS_VALUE;
  std::int64_t samples = 0;
  void look(VideoState* is, const AVPacket* pkt) {
    if (seen >= 2 || !is->audio_track || pkt->pts == AV_NOPTS_VALUE) return;
    AVStream* st = is->audio_track;
    const int frame_bytes = pcm_frame_bytes(st->codecpar);
    if (frame_bytes == 0) {
      seen = 2;
      return;
    }
    if (++seen == 2 && stamps_count_samples(st, pkt->pts - pts, samples))
      use_sample_time_base(is, st);
    pts = pkt->pts;
    samples = pkt->size / frame_bytes;
  }
};

DemuxResult demux_loop(VideoState* is) {
  EngineShared& e = engine();
  AVFormatContext* ic = is->demuxer;
  const int ch = is->channel;
  const int other = (ch + 1) % 2;
  int local_eof = 0;
  AudioStampProbe probe;
  AVPacket* pkt = av_packet_alloc();
  if (!pkt) return DemuxResult::kFailed;

  DemuxResult result = DemuxResult::kNone;
  while (!is->quit_requested.load()) {
    if (is->seek_pending.load()) {
      int flags = is->seek_flags.load() & ~AVSEEK_FLAG_BYTE;
      const std::int64_t target = is->seek_target_us.load();
      // An exact seek needs the key frame at or before its picture, never one after it.
      const std::int64_t latest = is->seek_exact_pts.load() != kNoPts ? target : INT64_MAX;
      int r = avformat_seek_file(ic, -1, INT64_MIN, target, latest, flags);
      if (r < 0) {
        LogErrorf("%s: error while seeking\n", ic->url ? ic->url : "");
      } else {
        is->seek_serial.fetch_add(1);
        // After the serial: pictures of the old place never meet the new target.
        is->exact_target_pts.store(is->seek_exact_pts.load());
        if (is->exact_target_pts.load() != kNoPts) {
          // A paused display keeps its waiting picture, and the decoder waits for its slot
          // before it reaches the flush: the old place's pictures go now.
          SDL_LockMutex(is->pictq.pictures_lock);
          for (int i = 0; i < is->pictq.pictures_queued; ++i)
            is->pictq.pictures[(is->pictq.read_slot + i) % 2].discard = 1;
          SDL_CondSignal(is->pictq.pictures_cond);
          SDL_UnlockMutex(is->pictq.pictures_lock);
          engine_wake_refresh(ch);
        }
        is->video_drained.store(0);
        if (audio_open(is)) {
          packet_fifo_flush(&is->audio_queue);
          packet_fifo_put_flush(&is->audio_queue);
        }
        if (video_open(is)) {
          packet_fifo_flush(&is->video_queue);
          packet_fifo_put_flush(&is->video_queue);
        }
        // A seek back from the end plays the channel again, with its sound.
        e.eof[ch].store(0);
        restore_volume(is);
      }
      is->seek_pending.store(0);
      is->seek_settle.store(4);
      player_wake(is);  // a paused decoder shows the new place
      local_eof = 0;
      if (audio_open(is)) engine_pause_audio(false);
      av_read_play(ic);
      continue;
    }

    int paused = is->paused.load();
    if (paused != is->demux_paused) {
      is->demux_paused = paused;
      if (paused)
        is->demux_pause_result.store(av_read_pause(ic));
      else
        av_read_play(ic);
      continue;
    }

    // At other speeds the sound is not played: what lies behind the picture is dropped,
    // so the queue does not grow for the rest of the clip.
    if (is->speed.load() != 1.0 && audio_open(is) && video_open(is) &&
        queue_bytes(is->audio_queue) > kAudioQueueEnough) {
      const double shown = is->last_shown_pts.load();
      if (shown != kNoPts)
        packet_fifo_drop_before(&is->audio_queue, is->audio_time_unit.load(), shown);
    }

    const std::uint64_t seen = player_wakes(is);
    const double recheck = is->paused.load() ? kIdleRecheckS : kFullRecheckS;
    const int abytes = audio_open(is) ? queue_bytes(is->audio_queue) : 0;
    const int vbytes = video_open(is) ? queue_bytes(is->video_queue) : 0;
    const int vcount = video_open(is) ? queue_count(is->video_queue) : 0;
    const bool full = abytes + vbytes > kTotalQueueLimit ||
                      ((abytes > kAudioQueueEnough || !audio_open(is)) &&
                       (vcount > kVideoQueueEnoughPackets || !video_open(is)));
    const bool reader_at_end = ic->pb && avio_feof(ic->pb);
    if (full && !reader_at_end) {
      player_idle_wait(is, seen, recheck);
      continue;
    }

    if (local_eof) {
      if (video_open(is)) put_empty_packet(&is->video_queue, is->video_index.load());
      if (audio_open(is) && is->audio_codec &&
          (is->audio_codec->codec->capabilities & AV_CODEC_CAP_DELAY))
        put_empty_packet(&is->audio_queue, is->audio_index.load());
      player_idle_wait(is, seen, recheck);

      const std::int64_t duration = is->duration_us.load();
      const double next = is->next_pts.load();
      if (queue_bytes(is->audio_queue) + queue_bytes(is->video_queue) == 0) {
        // With video, the end is when the decoder has delivered its last picture: empty
        // queues alone leave the pictures still inside a (threaded) decoder unshown, and
        // a file shorter than its stated duration would never end.
        // Without pictures, the sound handed to the device is the end.
        const bool at_end = video_open(is) ? is->video_drained.load() == 1 : true;
        if (at_end) {
          e.eof[ch].store(1);
          if (audio_open(is)) {
            engine_pause_audio(true);
            save_and_mute(is);
          }
          if (e.eof[other].load() == 1) {
            LogDebug("(1)EOF!!!!!!!!!!!!!!!!!!!\n");
            if (audio_open(is)) {
              engine_pause_audio(true);
              e.volume.store(0);
            }
            result = DemuxResult::kEnd;
            break;
          }
        } else if (audio_open(is)) {
          engine_pause_audio(false);
          restore_volume(is);
        }
      }
      // At other speeds the sound is not played, so a channel without pictures is done.
      if (is->speed.load() != 1.0 && queue_bytes(is->video_queue) == 0 &&
          (!video_open(is) || (duration > 0 && next * 1000000.0 / duration > kFastEndFraction))) {
        e.eof[ch].store(1);
        if (e.eof[other].load() == 1) {
          LogDebug("(2)EOF!!!!!!!!!!!!!!!!!!!\n");
          result = DemuxResult::kEnd;
          break;
        }
      }
      local_eof = 0;
      continue;
    }

    int r = av_read_frame(ic, pkt);
    if (r >= 0) {
      if (pkt->stream_index == is->audio_index.load()) {
        probe.look(is, pkt);
        packet_fifo_put(&is->audio_queue, pkt);
      } else if (pkt->stream_index == is->video_index.load())
        packet_fifo_put(&is->video_queue, pkt);
      av_packet_unref(pkt);
      SDL_Delay(1);
      continue;
    }
    if (r == AVERROR_EOF || (ic->pb && avio_feof(ic->pb))) local_eof = 1;
    if (ic->pb && ic->pb->error) {
      LogErrorf("[%d] READ Error, ic->pb->error = %d\n", ch, ic->pb->error);
      engine_post_view_message(WM_READ_ERROR, 1, 0);
      // Nothing more comes from this file; the close wakes the wait.
      for (;;) {
        const std::uint64_t before = player_wakes(is);
        if (is->quit_requested.load()) break;
        player_idle_wait(is, before, kReadErrorRecheckS);
      }
      result = DemuxResult::kNone;
      break;
    }
    // A plain sleep on purpose: a seek taken up here at once, right after the end-of-file
    // pass paused the sound, leaves the front's sound standing after a seek back from the
    // end (kavrin_end_wait_bench shows what the sleep costs a seek or a close).
    SDL_Delay(100);
  }
  av_packet_free(&pkt);
  return result;
}

int SDLCALL demux_thread(void* arg) {
  auto* is = static_cast<VideoState*>(arg);
  EngineShared& e = engine();
  AVFormatContext* ic = is->demuxer;
  const int ch = is->channel;
  DemuxResult result = DemuxResult::kFailed;

  // Before the stream analysis reads ahead: it orders its reading by these time stamps.
  for (unsigned i = 0; i < ic->nb_streams; i++)
    if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      check_audio_time_base(is, ic->streams[i]);
  if (avformat_find_stream_info(ic, nullptr) < 0) {
    LogErrorf("%s: could not find codec parameters\n", is->file_name);
  } else {
    const bool avi = ic->iformat && std::strcmp(ic->iformat->name, "avi") == 0;
    is->demuxer_is_avi.store(avi ? 1 : 0);
    if (avi && avi_frame_count[ch].load() != -1)
      ic->duration =
          static_cast<std::int64_t>(avi_frame_count[ch].load()) * 1000000 / kAssumedAviFrameRate;
    is->duration_us.store(ic->duration);
    if (ic->pb) ic->pb->eof_reached = 0;
    for (unsigned i = 0; i < ic->nb_streams; i++) ic->streams[i]->discard = AVDISCARD_ALL;

    const int wanted = avi                                 ? avi_video_stream[ch].load()
                       : e.stream_choice_any_format.load() ? is->requested_stream
                                                           : -1;
    int video = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, wanted, -1, nullptr, 0);
    int audio = -1;
    if (!is->audio_off) audio = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (audio >= 0) stream_component_open(is, audio);
    if (video >= 0) stream_component_open(is, video);
    if (!video_open(is)) mark_pictureless(is);
    if (e.display_steps.load())
      is->refresh_tid = SDL_CreateThread(refresh_tick_thread, "refresh_tick", is);

    if (!video_open(is) && !audio_open(is)) {
      LogErrorf("%s: could not open codecs\n", is->file_name);
    } else {
      e.last_activity_tick[ch].store(engine_tick_ms());
      result = demux_loop(is);
    }
  }

  if (audio_open(is)) stream_component_close(is, is->audio_index.load());
  if (video_open(is)) stream_component_close(is, is->video_index.load());
  is->has_demuxer.store(0);
  avformat_close_input(&is->demuxer);
  // However the thread ends, this channel delivers nothing more: the other one must not
  // wait for it, neither in the pacing nor for the end of the clip.
  if (result == DemuxResult::kFailed) mark_pictureless(is);
  e.eof[ch].store(1);

  switch (result) {
    case DemuxResult::kEnd:
      engine_pause_audio(true);
      engine_push_event(EV_CLIP_ENDED, reinterpret_cast<void*>(static_cast<std::intptr_t>(ch)));
      is->quit_requested.store(1);
      break;
    case DemuxResult::kFailed:
      engine_push_event(EV_QUIT, is);
      break;
    case DemuxResult::kNone:
      break;
  }
  return 0;
}

// Joins "/rec" and "a.mp4" to "/rec/a.mp4", adding the slash only when it is missing. With an
// empty folder or an absolute name, the name is used as it is.
std::string open_path(const std::string& folder, const std::string& file_name) {
  if (folder.empty() || (!file_name.empty() && file_name[0] == '/')) return file_name;
  if (folder.back() == '/') return folder + file_name;
  return folder + "/" + file_name;
}

}  // namespace

VideoState* player_open(const std::string& folder, const std::string& file_name, int audio_off,
                        int channel, int avi_stream, int avi_frames) {
  EngineShared& e = engine();
  if (channel != 0 && channel != 1) {
    LogError("Failed to initialize VideoState!\n");
    return nullptr;
  }
  std::string lower = file_name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("avi") != std::string::npos) {
    avi_video_stream[channel].store(avi_stream);
    avi_frame_count[channel].store(avi_frames);
  }
  e.near_end_mute_armed.store(true);

  VideoState* is =
      engine_allocation_should_fail(AllocSite::kPlayer) ? nullptr : new (std::nothrow) VideoState;
  if (!is) {
    LogError("Failed to initialize VideoState!\n");
    return nullptr;
  }
  av_strlcpy(is->file_name, file_name.c_str(), sizeof(is->file_name));
  is->folder = folder;
  is->audio_off = audio_off;
  is->speed.store(1.0);
  is->audio_index.store(-1);
  is->video_index.store(-1);
  is->channel = channel;
  is->requested_stream = avi_stream;
  is->pictq.pictures_lock = SDL_CreateMutex();
  is->pictq.pictures_cond = SDL_CreateCond();
  AVFormatContext* ic = avformat_alloc_context();
  if (!is->pictq.pictures_lock || !is->pictq.pictures_cond || !ic) {
    avformat_free_context(ic);
    free_state(is);
    LogError("Failed to initialize VideoState!\n");
    return nullptr;
  }
  ic->interrupt_callback.callback = decode_interrupt_cb;
  ic->interrupt_callback.opaque = is;
  const std::string path = open_path(folder, file_name);
  if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0) {
    free_state(is);  // a failed open frees the context itself
    LogError("Failed to initialize VideoState!\n");
    return nullptr;
  }
  is->demuxer = ic;
  is->has_demuxer.store(1);
  is->duration_us.store(ic->duration);

  engine_register_player(is);
  e.ended[channel].store(0);
  e.eof[channel].store(0);
  e.shown_pts[channel].store(0.0);
  e.pictureless[channel].store(0);
  is->demux_tid = SDL_CreateThread(demux_thread, "demux", is);
  if (!is->demux_tid) {
    e.eof[channel].store(1);
    engine_unregister_player(is);
    avformat_close_input(&is->demuxer);
    free_state(is);
    LogError("Failed to initialize VideoState!\n");
    return nullptr;
  }
  e.current_player[channel].store(is);
  return is;
}

}  // namespace kavrin
