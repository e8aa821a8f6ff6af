// Audio decoding and output of the front player on the one SDL audio device.
#include <cstdlib>
#include <cstring>

#include "engine/player.h"
#include "engine/player_internal.h"
#include "platform/log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace kavrin {
namespace {

// Requested buffer length in sample frames: at 48000 Hz, 1024 frames are about 21 ms of sound per
// callback.
constexpr int kDeviceFrames = 1024;
// A pause shorter than this keeps the device open (steps, quick pause and play).
constexpr double kAudioSuspendAfterS = 1.0;
constexpr std::uint64_t kStereoDownmixBits = AV_CH_STEREO_LEFT | AV_CH_STEREO_RIGHT;  // 0x60000000

// The decoder's layout when it agrees with its channel count, else the default one.
AVChannelLayout decoder_layout(const AVCodecContext* codec) {
  AVChannelLayout l{};
  if (codec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC &&
      av_channel_layout_check(&codec->ch_layout) && codec->ch_layout.nb_channels > 0) {
    av_channel_layout_copy(&l, &codec->ch_layout);
    return l;
  }
  return default_layout(codec->ch_layout.nb_channels);
}

// FFmpeg returns null for a format it doesn't know, and a null must not reach the %s of the log
// call.
const char* sample_fmt_name(AVSampleFormat f) {
  const char* n = av_get_sample_fmt_name(f);
  return n ? n : "none";
}

// Rebuilds the converter when the decoder's side changed; false when it cannot be made.
bool update_resampler(VideoState* is, AVCodecContext* codec, const AVChannelLayout& layout) {
  // audio_open_device seeds the src_ fields with the device's own format, so a stream that already
  // matches the device gets no converter and deliver_frame passes its samples through.
  if (codec->sample_fmt == is->src_format && codec->sample_rate == is->src_rate &&
      av_channel_layout_compare(&layout, &is->src_layout) == 0)
    return true;
  swr_free(&is->resampler);
  int r = swr_alloc_set_opts2(&is->resampler, &is->dev_layout, is->dev_format, is->dev_rate,
                              const_cast<AVChannelLayout*>(&layout), codec->sample_fmt,
                              codec->sample_rate, 0, nullptr);
  if (r < 0 || !is->resampler || swr_init(is->resampler) < 0) {
    LogErrorf(
        "Cannot create sample rate converter for conversion of %d Hz %s %d channels to "
        "%d Hz %s %d channels!\n",
        codec->sample_rate, sample_fmt_name(codec->sample_fmt), layout.nb_channels, is->dev_rate,
        sample_fmt_name(is->dev_format), is->dev_channels);
    swr_free(&is->resampler);
    return false;
  }
  // The source side is recorded only once the converter works; after a failure the old values
  // stay, so the next frame in the new format tries again.
  av_channel_layout_uninit(&is->src_layout);
  av_channel_layout_copy(&is->src_layout, &layout);
  is->src_rate = codec->sample_rate;
  is->src_format = codec->sample_fmt;
  return true;
}

// Turns the decoded frame into device bytes in play_data; -1 when it cannot be used.
int deliver_frame(VideoState* is, double* pts) {
  AVCodecContext* codec = is->audio_codec;
  AVFrame* frame = is->audio_frame;
  const int dec_channels = frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels
                                                            : codec->ch_layout.nb_channels;
  // Alignment 1 gives the packed size without padding: 1024 stereo 16-bit samples are 4096 bytes.
  const int data_size = av_samples_get_buffer_size(nullptr, dec_channels, frame->nb_samples,
                                                   static_cast<AVSampleFormat>(frame->format), 1);
  if (data_size < 0) return -1;
  AVChannelLayout layout = decoder_layout(codec);
  const bool ok = update_resampler(is, codec, layout);
  // The layout is an own copy that may hold allocated memory, so it is released before either way
  // out.
  av_channel_layout_uninit(&layout);
  if (!ok) return -1;

  int result;
  if (is->resampler) {
    const int dev_bps = av_get_bytes_per_sample(is->dev_format);
    // swr_convert counts samples per channel, so the byte size of the buffer is divided by
    // channels and by bytes per sample.
    const int max_out = kResampleBufferBytes / is->dev_channels / dev_bps;
    std::uint8_t* out[1] = {is->resample_buffer};
    int n = swr_convert(is->resampler, out, max_out,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n < 0) {
      LogError("audio_resample() failed\n");
      return -1;
    }
    // A completely filled buffer means the converter may still hold samples; initialising it again
    // drops them, so that they don't pile up as delay.
    if (n == max_out) {
      LogError("warning: audio buffer is probably too small\n");
      swr_init(is->resampler);
    }
    is->play_data = is->resample_buffer;
    result = n * is->dev_channels * dev_bps;
  } else {
    // No copy is made: play_data points into audio_frame and stays valid until the next
    // avcodec_receive_frame, which the callback reaches only after using up play_size.
    is->play_data = frame->data[0];
    result = data_size;
  }
  *pts = is->audio_decoded_time;
  // The caller gets the frame's start time, then audio_decoded_time moves on to its end. The
  // length is reckoned on the decoder's side: 4096 bytes of 16-bit stereo at 44100 Hz add 4096 /
  // (2 * 44100 * 2), about 0.023 s.
  const int dec_bps = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
  if (dec_channels > 0 && codec->sample_rate > 0 && dec_bps > 0)
    is->audio_decoded_time +=
        static_cast<double>(data_size) / (dec_channels * codec->sample_rate * dec_bps);
  return result;
}

}  // namespace

// A count of zero or less gives a layout with no channels, which callers detect through
// nb_channels.
AVChannelLayout default_layout(int channels) {
  AVChannelLayout l{};
  if (channels > 0) av_channel_layout_default(&l, channels);
  return l;
}

// Picks the layout to ask the device for: the environment's count first, then the decoder's native
// layout if it fits dec_channels, then the default for that count. The caller releases the result.
AVChannelLayout audio_wanted_layout(const char* env_channels, const AVChannelLayout& dec_layout,
                                    int dec_channels) {
  AVChannelLayout wanted{};
  if (env_channels) {
    // Text that isn't a number reads as 0 and is ignored like a missing variable. A positive count
    // is returned below as it is, without the reductions applied to a stream's layout.
    int n = std::atoi(env_channels);
    if (n > 0) wanted = default_layout(n);
  }
  if (wanted.nb_channels > 0) return wanted;
  if (dec_layout.nb_channels > 0 && dec_layout.nb_channels == dec_channels &&
      dec_layout.order == AV_CHANNEL_ORDER_NATIVE)
    av_channel_layout_copy(&wanted, &dec_layout);
  else
    wanted = default_layout(dec_channels);
  if (wanted.order == AV_CHANNEL_ORDER_NATIVE && (wanted.u.mask & kStereoDownmixBits)) {
    std::uint64_t mask = wanted.u.mask & ~kStereoDownmixBits;
    av_channel_layout_uninit(&wanted);
    av_channel_layout_from_mask(&wanted, mask);
  }
  // Steps down to 1, 2, 4 or 6 channels, the counts accepted here: 3 becomes 2, 5 becomes 4, and 8
  // goes through 7 to 6.
  for (int n = wanted.nb_channels; n > 0 && (n == 3 || n == 5 || n > 6); n = wanted.nb_channels) {
    av_channel_layout_uninit(&wanted);
    wanted = default_layout(n - 1);
  }
  return wanted;
}

// On success the caller owns the layout in wanted; on failure it is already released.
int audio_negotiate_layout(VideoState*, AVCodecContext* codec, AVChannelLayout* wanted) {
  *wanted = audio_wanted_layout(std::getenv("SDL_AUDIO_CHANNELS"), codec->ch_layout,
                                codec->ch_layout.nb_channels);
  if (codec->sample_rate <= 0 || wanted->nb_channels <= 0) {
    LogError("Invalid sample rate or channel count!\n");
    av_channel_layout_uninit(wanted);
    return -1;
  }
  return 0;
}

int audio_open_device(VideoState* is, AVCodecContext* codec, const AVChannelLayout* wanted) {
  EngineShared& e = engine();
  std::lock_guard<std::mutex> lock(e.audio_lock);
  // A suspended device counts as open, because audio_idle_check will open it again for its owner.
  if (e.audio_device.load() != 0 || e.audio_suspended) {
    LogError("SDL_OpenAudio: Audio device is already opened\n");
    return -1;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = codec->sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(wanted->nb_channels);
  want.silence = 0;
  want.samples = kDeviceFrames;
  want.callback = audio_callback;
  want.userdata = is;
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (dev == 0) {
    LogErrorf("SDL_OpenAudio: %s\n", SDL_GetError());
    return -1;
  }
  // Size of one device buffer in bytes, for example 1024 * 2 channels * 2 bytes = 4096; the
  // callback derives the output delay from it.
  is->device_buffer_bytes = static_cast<int>(have.size);
  if (have.format != AUDIO_S16SYS) {
    LogErrorf("SDL advised audio format %d is not supported!\n", have.format);
    SDL_CloseAudioDevice(dev);
    return -1;
  }
  AVChannelLayout layout{};
  // SDL may change the channel count, and then the wanted layout no longer describes the samples,
  // so a default one for the new count replaces it.
  if (have.channels != want.channels) {
    layout = default_layout(have.channels);
    if (layout.nb_channels <= 0) {
      LogErrorf("SDL advised channel count %d is not supported!\n", have.channels);
      SDL_CloseAudioDevice(dev);
      return -1;
    }
  } else {
    av_channel_layout_copy(&layout, wanted);
  }
  // Source and device start out equal, with no converter; the first decoded frame that differs
  // makes update_resampler build one.
  is->src_format = is->dev_format = AV_SAMPLE_FMT_S16;
  is->src_rate = is->dev_rate = have.freq;
  av_channel_layout_uninit(&is->src_layout);
  av_channel_layout_uninit(&is->dev_layout);
  av_channel_layout_copy(&is->src_layout, &layout);
  av_channel_layout_copy(&is->dev_layout, &layout);
  is->dev_channels = have.channels;
  av_channel_layout_uninit(&layout);
  e.audio_device_paused.store(1);  // SDL opens devices paused
  e.audio_owner = is;
  // The obtained spec is kept so that audio_idle_check can reopen the device with the same
  // parameters and the converter still fits.
  e.audio_spec = have;
  e.audio_spec.callback = audio_callback;
  e.audio_spec.userdata = is;
  e.audio_paused_since = -1;
  // The id is published last: code that reads it without audio_lock sees a device only when the
  // player's fields are complete.
  e.audio_device.store(dev);
  return 0;
}

// Also ends a suspension, when there is no device left to close and only the flags and the owner
// need resetting.
void audio_close_device(VideoState* is) {
  EngineShared& e = engine();
  std::lock_guard<std::mutex> lock(e.audio_lock);
  SDL_AudioDeviceID dev = e.audio_device.exchange(0);
  if (dev != 0) SDL_CloseAudioDevice(dev);
  e.audio_device_paused.store(1);
  e.audio_owner = nullptr;
  e.audio_suspended = false;
  is->audio_suspended.store(0);
}

// Closes the device of a player that stays paused and reopens it when sound is needed again. It
// only tries its locks, so it never waits for a seek or for another open or close; a missed turn
// is left to a later call.
void audio_idle_check() {
  EngineShared& e = engine();
  std::unique_lock<std::mutex> lock(e.audio_lock, std::try_to_lock);
  if (!lock.owns_lock() || !e.audio_owner) return;
  VideoState* is = e.audio_owner;
  // A step lifts the need for silence even while paused is set, so it counts as activity.
  const bool idle = is->paused.load() && !is->step_once.load();
  const double now = engine_now_s();
  if (!idle) {
    e.audio_paused_since = -1;
    if (!e.audio_suspended) return;
    // Not while a seek drops early sound: the device's calls would read the same packets.
    std::unique_lock<std::mutex> closing(is->audio_close_mutex, std::try_to_lock);
    if (!closing.owns_lock()) return;
    SDL_AudioSpec got{};
    // No changes are allowed here, so SDL converts if the hardware now differs; dev_rate,
    // dev_channels and the converter stay right.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &e.audio_spec, &got, 0);
    e.audio_suspended = false;
    // The clock goes on from where it stood; the device's first call sets it exactly. Without
    // a device (it went away meanwhile) the clock runs on its own.
    is->audio_clock.offset.store(is->audio_clock.time.load() - now);
    // Cleared after the offset is set: get_audio_clock then switches from the held time to now +
    // offset without a jump. With time 12.5 and now 100 the offset is -87.5, which again gives
    // 12.5.
    is->audio_suspended.store(0);
    if (dev == 0) {
      LogErrorf("SDL_OpenAudio: %s\n", SDL_GetError());
      // Without an owner, later checks return at once instead of trying to open the device again.
      e.audio_owner = nullptr;
      return;
    }
    // SDL opens the device paused, so it is started only if the recorded state says it was
    // running.
    if (!e.audio_device_paused.load()) SDL_PauseAudioDevice(dev, 0);
    e.audio_device.store(dev);
    return;
  }
  if (e.audio_suspended) return;
  // The first idle check only notes the time. Idle since 50.0, the device is kept at 50.6 and
  // closed by a check at 51.0 or later.
  if (e.audio_paused_since < 0) {
    e.audio_paused_since = now;
    return;
  }
  if (now - e.audio_paused_since < kAudioSuspendAfterS) return;
  // A seek in progress holds the device to drop early sound; the next check closes it.
  std::unique_lock<std::mutex> closing(is->audio_close_mutex, std::try_to_lock);
  if (!closing.owns_lock()) return;
  // Set before the close, so the sound clock already reads its held time when the callbacks stop.
  is->audio_suspended.store(1);
  SDL_CloseAudioDevice(e.audio_device.exchange(0));
  e.audio_suspended = true;
}

// Returns the byte count of the next decoded piece in play_data, or -1 when there is none and the
// callback should play silence. Frames left in the decoder are taken before a new packet is
// fetched.
int audio_decode_frame(VideoState* is, double* pts) {
  AVCodecContext* codec = is->audio_codec;
  for (;;) {
    while (is->audio_packet_pending || !is->audio_decoder_drained) {
      if (!is->audio_frame) {
        is->audio_frame = av_frame_alloc();
        if (!is->audio_frame) return AVERROR(ENOMEM);
      }
      if (is->audio_decoder_drained) break;
      if (is->audio_packet_pending) {
        // An empty packet is sent as null, which makes the decoder hand out its remaining frames.
        // On EAGAIN the packet stays pending and is sent again after a frame has been received.
        int r = avcodec_send_packet(codec, is->audio_packet->size ? is->audio_packet : nullptr);
        if (r != AVERROR(EAGAIN)) {
          // Sent, or refused (an error drops the rest of the packet).
          is->audio_packet_pending = 0;
          av_packet_unref(is->audio_packet);
        }
      }
      int r = avcodec_receive_frame(codec, is->audio_frame);
      if (r == AVERROR_EOF) {
        // The end holds until a flush packet arrives; without this flag the loop would keep asking
        // a finished decoder.
        is->audio_decoder_drained = 1;
        break;
      }
      if (r < 0) {
        if (r != AVERROR(EAGAIN)) {
          is->audio_packet_pending = 0;
          av_packet_unref(is->audio_packet);
        }
        // With no packet pending the decoder needs new input; otherwise the loop goes round to
        // send the waiting one.
        if (!is->audio_packet_pending) break;
        continue;
      }
      // A frame that can't be used is dropped, and the loop goes on to the next.
      int size = deliver_frame(is, pts);
      if (size >= 0) return size;
    }
    if (is->paused.load() || is->audio_queue.aborted.load()) return -1;
    int r = packet_fifo_get(&is->audio_queue, is->audio_packet);
    if (r < 0) return -1;
    if (r == 0) {
      // Nothing yet and the front is not at its end: ask again shortly.
      if (is->quit_requested.load()) return -1;
      SDL_Delay(1);
      continue;
    }
    // The marker separates packets from before and after a seek: the decoder's state is reset and
    // a drained decoder may run again.
    if (is_flush_packet(is->audio_packet)) {
      is->audio_packet->data = nullptr;
      avcodec_flush_buffers(codec);
      is->audio_decoder_drained = 0;
      continue;
    }
    is->audio_packet_pending = 1;
    // A packet's own timestamp overrides the running sum of deliver_frame; without one the sum
    // simply goes on.
    if (is->audio_packet->pts != AV_NOPTS_VALUE)
      is->audio_decoded_time = is->audio_packet->pts * is->audio_time_unit.load();
  }
}

// Fraction belongs to the caller and keeps its last value when the conditions don't hold; the
// callback starts each call with 0, which doesn't mute.
int audio_mix_volume(const VideoState* is, float* fraction) {
  const EngineShared& e = engine();
  const int volume = e.sound_off.load() ? 0 : e.volume.load();
  const std::int64_t duration = is->duration_us.load();
  const double next = is->next_pts.load();
  if (e.near_end_mute_armed.load() && is->has_demuxer.load() && e.ended[is->channel].load() == 0 &&
      next >= 0 && duration > 0) {
    *fraction = static_cast<float>(next * 1000000.0 / static_cast<double>(duration));
  }
  // In a 60 s clip, 58.5 s gives 0.975 and mutes, while 58 s gives about 0.967 and keeps the
  // volume.
  return *fraction > 0.97f ? 0 : volume;
}

void SDLCALL audio_callback(void* userdata, Uint8* stream, int len) {
  auto* is = static_cast<VideoState*>(userdata);
  const int frame_bytes = is->dev_channels * av_get_bytes_per_sample(is->dev_format);
  if (len < 1) return;
  // SDL2 hands over an uninitialised buffer: start from silence and mix into it.
  std::memset(stream, 0, static_cast<std::size_t>(len));
  is->device_call_time.store(engine_now_us());
  // At any other speed the buffer stays silent, nothing is decoded and the sound clock is not
  // updated.
  if (is->speed.load() != 1.0) return;
  float fraction = 0;
  while (len > 0) {
    if (is->play_index >= static_cast<int>(is->play_size)) {
      double pts = 0;
      int size = audio_decode_frame(is, &pts);
      if (size < 0) {
        is->play_data = is->silence;
        // Silence is cut to whole sample frames, so the channels don't shift against each other
        // when real sound follows.
        size = frame_bytes > 0 ? frame_bytes * (kSilenceBytes / frame_bytes) : kSilenceBytes;
      }
      is->play_size = static_cast<unsigned>(size);
      is->play_index = 0;
      if (size == 0) continue;
    }
    int n = static_cast<int>(is->play_size) - is->play_index;
    if (n > len) n = len;
    const int volume = audio_mix_volume(is, &fraction);
    // At volume 0 the data is still used up, so muted sound keeps its place in the stream.
    SDL_MixAudioFormat(stream, is->play_data + is->play_index, AUDIO_S16SYS, static_cast<Uint32>(n),
                       volume);
    is->play_index += n;
    stream += n;
    len -= n;
  }
  is->unplayed_bytes = static_cast<int>(is->play_size) - is->play_index;
  const double bytes_per_sec = av_get_bytes_per_sample(is->dev_format) * is->dev_channels *
                               static_cast<double>(is->dev_rate);
  // The decoded time is the end of the current piece; what is not yet heard is taken off, counted
  // as two device buffers plus the unplayed rest. At 192000 bytes per second, 2 * 4096 + 1024
  // bytes are 0.048 s, so 10.0 becomes 9.952.
  const double t =
      is->audio_decoded_time - (2.0 * is->device_buffer_bytes + is->unplayed_bytes) / bytes_per_sec;
  is->audio_clock.time.store(t);
  // Measured from the start of this call, so time spent decoding doesn't shift the clock.
  const double offset = t - is->device_call_time.load() / 1000000.0;
  is->audio_clock.offset.store(offset);
  EngineShared& e = engine();
  if (is->channel == 0 && !is->paused.load()) {
    e.clip_clock_offset.store(offset);
    e.clip_clock_at.store(engine_now_s());
  }
  // Without pictures the sound is the channel's position.
  if (is->video_index.load() < 0) is->next_pts.store(t);
}

}  // namespace kavrin
