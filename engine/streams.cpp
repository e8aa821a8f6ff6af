// Opening and closing one stream of a player: its decoder, queue and consumer.
#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "engine/player_internal.h"

namespace kavrin {

// Frame threads for a video decoder. One thread decodes some 500 million pixels a second on
// a current laptop core (1080p at 240 pictures a second, 2160p at 60); a decoder is given one
// thread for each `per_thread_rate` of the pixel rate the speed asks for, so that each keeps
// half of its core spare (both channels decode at once, I pictures cost several times a P).
// Every further frame thread adds CPU time per picture (start, hand-over, references pulled
// over from the core that decoded them: 5-8 % for two threads against one) and a picture of
// latency, so at 1x a clip up to 1440p30 decodes on one, and one above on two.
int video_decode_threads(int width, int height, double fps, double speed, int cpus,
                         double per_thread_rate) {
  if (!(fps > 0) || fps > 1000) fps = kAssumedAviFrameRate;
  const double rate = static_cast<double>(width) * height * fps * std::max(1.0, speed);
  const double needed = per_thread_rate > 0 ? rate / per_thread_rate : 1.0;
  int wanted = needed <= 1.0 ? 1 : needed <= 2.0 ? 2 : 4;
  // A picture above 1440p takes half its interval on one thread: an I picture or a busy
  // moment of the machine would make it late, and a late 4K decoder hardly catches up.
  if (static_cast<long>(width) * height > 2560L * 1440) wanted = std::max(wanted, 2);
  return std::max(1, std::min(wanted, cpus));
}

double video_frame_rate(const AVStream* st) {
  const AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0;
}

int video_decode_threads_for(const VideoState* is, const AVStream* st) {
  return video_decode_threads(st->codecpar->width, st->codecpar->height, video_frame_rate(st),
                              is->speed.load(), SDL_GetCPUCount(),
                              engine().decode_thread_pixel_rate.load());
}

namespace {

// Settings every decoder of ours starts from.
AVCodecContext* new_decoder(const AVStream* st, const AVCodec** codec) {
  *codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!*codec) return nullptr;
  AVCodecContext* ctx = avcodec_alloc_context3(*codec);
  if (!ctx) return nullptr;
  if (avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
    avcodec_free_context(&ctx);
    return nullptr;
  }
  ctx->pkt_timebase = st->time_base;
  ctx->workaround_bugs = 1;
  ctx->lowres = 0;
  ctx->idct_algo = FF_IDCT_AUTO;
  ctx->skip_frame = AVDISCARD_DEFAULT;
  ctx->skip_idct = AVDISCARD_DEFAULT;
  ctx->skip_loop_filter = AVDISCARD_DEFAULT;
  ctx->error_concealment = 3;
  return ctx;
}

}  // namespace

AVCodecContext* open_video_decoder(const AVStream* st, int threads) {
  const AVCodec* codec = nullptr;
  AVCodecContext* ctx = new_decoder(st, &codec);
  if (!ctx) return nullptr;
  ctx->thread_count = threads;
  if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
  return ctx;
}

int stream_component_open(VideoState* is, int stream_index) {
  AVFormatContext* ic = is->demuxer;
  if (stream_index < 0 || stream_index >= static_cast<int>(ic->nb_streams)) return -1;
  AVStream* st = ic->streams[stream_index];
  const AVCodec* codec = nullptr;
  AVCodecContext* ctx = new_decoder(st, &codec);
  if (!ctx) return -1;
  // What was asked, not what the decoder made of it: the rebuild for a speed compares it.
  const int threads = ctx->codec_type == AVMEDIA_TYPE_VIDEO ? video_decode_threads_for(is, st) : 0;
  if (threads > 0) ctx->thread_count = threads;

  AVChannelLayout wanted{};
  if (ctx->codec_type == AVMEDIA_TYPE_AUDIO && audio_negotiate_layout(is, ctx, &wanted) < 0) {
    avcodec_free_context(&ctx);
    return -1;
  }
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    av_channel_layout_uninit(&wanted);
    avcodec_free_context(&ctx);
    return -1;
  }

  if (ctx->codec_type == AVMEDIA_TYPE_AUDIO) {
    int r = audio_open_device(is, ctx, &wanted);
    av_channel_layout_uninit(&wanted);
    if (r < 0) {
      avcodec_free_context(&ctx);
      return -1;
    }
    st->discard = AVDISCARD_DEFAULT;
    is->audio_codec = ctx;
    is->audio_track = st;
    is->audio_time_unit.store(av_q2d(st->time_base));
    is->play_size = 0;
    is->play_index = 0;
    is->audio_packet = av_packet_alloc();
    is->audio_packet_pending = 0;
    is->audio_decoder_drained = 0;
    if (!is->audio_packet || packet_fifo_init(&is->audio_queue) < 0) {
      av_packet_free(&is->audio_packet);
      audio_close_device(is);
      avcodec_free_context(&is->audio_codec);
      is->audio_track = nullptr;
      st->discard = AVDISCARD_ALL;
      return -1;
    }
    is->audio_queue.kind = 1;
    is->audio_index.store(stream_index);
    engine_pause_audio(false);
    return 0;
  }

  if (ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
    st->discard = AVDISCARD_DEFAULT;
    is->video_codec = ctx;
    is->video_track = st;
    is->probes.decode_threads.store(threads);
    if (packet_fifo_init(&is->video_queue) < 0) {
      avcodec_free_context(&is->video_codec);
      is->video_track = nullptr;
      st->discard = AVDISCARD_ALL;
      return -1;
    }
    is->video_queue.kind = 0;
    is->video_index.store(stream_index);
    is->video_tid = SDL_CreateThread(video_decode_thread, "video_decode", is);
    if (!is->video_tid) {
      stream_component_close(is, stream_index);
      return -1;
    }
    return 0;
  }

  avcodec_free_context(&ctx);
  return -1;
}

void stream_component_close(VideoState* is, int stream_index) {
  AVFormatContext* ic = is->demuxer;
  if (!ic || stream_index < 0 || stream_index >= static_cast<int>(ic->nb_streams)) return;
  AVStream* st = ic->streams[stream_index];

  if (stream_index == is->video_index.load()) {
    packet_fifo_abort(&is->video_queue);
    player_wake(is);
    SDL_LockMutex(is->pictq.pictures_lock);
    SDL_CondSignal(is->pictq.pictures_cond);
    SDL_UnlockMutex(is->pictq.pictures_lock);
    if (is->video_tid) SDL_WaitThread(is->video_tid, nullptr);
    is->video_tid = nullptr;
    packet_fifo_end(&is->video_queue);
    st->discard = AVDISCARD_ALL;
    avcodec_free_context(&is->video_codec);
    is->video_index.store(-1);
    is->video_track = nullptr;
  } else if (stream_index == is->audio_index.load()) {
    std::lock_guard<std::mutex> lk(is->audio_close_mutex);
    packet_fifo_abort(&is->audio_queue);
    audio_close_device(is);
    packet_fifo_end(&is->audio_queue);
    swr_free(&is->resampler);
    av_packet_free(&is->audio_packet);
    is->play_data = nullptr;
    av_frame_free(&is->audio_frame);
    st->discard = AVDISCARD_ALL;
    is->audio_index.store(-1);
    avcodec_free_context(&is->audio_codec);
    is->audio_track = nullptr;
    av_channel_layout_uninit(&is->src_layout);
    av_channel_layout_uninit(&is->dev_layout);
  }
}

}  // namespace kavrin
