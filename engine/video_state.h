#pragma once
// The complete state of one player (one channel).
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "engine/engine_shared.h"
#include "engine/packet_fifo.h"

namespace kavrin {

constexpr int kResampleBufferBytes = 768000;
constexpr int kSilenceBytes = 1024;

struct PictureSlot {
  double pts = 0;
  double duration = 0;
  int discard = 0;
  std::unique_ptr<std::uint8_t[]> pixels;
  int width = 0, height = 0;
  int ready = 0;
};

struct VideoState {
  // Display and threads.
  std::atomic<int> zoom_on{0};
  std::atomic<int> display_enabled{0};
  SDL_Thread* demux_tid = nullptr;
  SDL_Thread* video_tid = nullptr;
  SDL_Thread* refresh_tid = nullptr;

  // Control.
  std::atomic<int> quit_requested{0};
  std::atomic<int> paused{0};
  // Held while `paused` is turned over or a resume lands: the UI, the decoder after a single
  // step and the event thread all change it.
  std::mutex pause_lock;
  int demux_paused = 0;
  std::atomic<int> seek_pending{0};
  std::atomic<int> seek_settle{0};
  std::atomic<int> seek_flags{0};
  std::atomic<std::int64_t> seek_target_us{0};
  std::atomic<int> demux_pause_result{0};
  AVFormatContext* demuxer = nullptr;
  // Read by other threads instead of `demuxer`, which the demux thread closes on exit.
  std::atomic<int> has_demuxer{0};
  std::atomic<std::int64_t> duration_us{0};
  std::atomic<int> demuxer_is_avi{0};

  // Audio side.
  std::atomic<int> audio_index{-1};
  double audio_decoded_time = 0;
  AVStream* audio_track = nullptr;
  // Seconds per audio time stamp unit; set before the stream's packets are queued and
  // read by the audio callback and the speed change instead of the stream's time base.
  std::atomic<double> audio_time_unit{0};
  AVCodecContext* audio_codec = nullptr;
  PacketFifo audio_queue;
  int device_buffer_bytes = 0;
  alignas(16) std::uint8_t resample_buffer[kResampleBufferBytes];
  std::uint8_t silence[kSilenceBytes] = {};
  const std::uint8_t* play_data = nullptr;
  unsigned int play_size = 0;
  int play_index = 0;
  int unplayed_bytes = 0;
  AVPacket* audio_packet = nullptr;  // the packet being decoded
  int audio_packet_pending = 0;      // 1 while audio_packet still has to be sent
  int audio_decoder_drained = 0;
  AVSampleFormat src_format = AV_SAMPLE_FMT_S16, dev_format = AV_SAMPLE_FMT_S16;
  int dev_channels = 0;
  AVChannelLayout src_layout{}, dev_layout{};
  int src_rate = 0, dev_rate = 0;
  SwrContext* resampler = nullptr;
  std::atomic<double> audio_clock_time{0}, audio_clock_offset{0};
  AVFrame* audio_frame = nullptr;
  // Held while the audio stream closes, so a speed change never reads a closed stream.
  std::mutex audio_close_mutex;

  // Video side.
  std::atomic<double> due_time{0};
  std::atomic<double> last_shown_pts{kNoPts};
  double last_gap = 0;
  double late_pts = kNoPts;
  double decode_return_time = 0;
  double queue_delay = 0;
  std::atomic<double> next_pts{0};
  std::atomic<int> video_index{-1};
  AVStream* video_track = nullptr;
  AVCodecContext* video_codec = nullptr;
  PacketFifo video_queue;
  std::atomic<double> video_clock_time{0}, video_clock_offset{0};
  PictureSlot pictures[2];
  int pictures_queued = 0;
  int read_slot = 0, write_slot = 0;
  SDL_mutex* pictures_lock = nullptr;
  SDL_cond* pictures_cond = nullptr;
  SwsContext* scaler = nullptr;
  // The slot pixels of the channel's newest upload and the mirror flag it went up with,
  // under the channel's upload lock. The secondary renderer is given pictures only while
  // the magnified view is on; turning it on hands it this one first. The decoder never
  // converts into the slot of its newest upload, so the pixels stay valid until the next.
  const std::uint8_t* newest_upload = nullptr;
  int newest_upload_mirror = 0;
  // The same for a picture handed over as the decoder's planes: a reference to the frame
  // (no copy), empty when the newest upload was packed.
  AVFrame* newest_frame = nullptr;
  // Wakes the player's demux and decode threads out of their waits while paused or full
  // (pause, resume, step, seek, speed, close, end of a stream); `wakes` counts the calls.
  std::mutex idle_lock;
  std::condition_variable idle_cond;
  std::uint64_t wakes = 0;
  // Successful seeks so far, and the count the decoder had seen at its last FLUSH
  // marker: pictures decoded before the marker of the latest seek never end settling.
  std::atomic<int> seek_serial{0};
  int flush_serial = 0;
  // 1 while the engine volume is zero because this channel reached its end.
  std::atomic<int> muted_at_end{0};
  // Pictures dropped in a row because they were late; a cap keeps something on screen.
  int late_run = 0;         // display step
  int decode_late_run = 0;  // decoder
  // 1 once the decoder delivered everything after an end-of-stream packet.
  std::atomic<int> video_drained{0};
  // Allocation handshake: 0 idle, 1 event pushed, 2 handler running.
  std::atomic<int> alloc_state{0};

  char file_name[1024] = {};
  std::string folder;  // UTF-8
  std::atomic<int> step_once{0};
  std::atomic<int> refresh_queued{0};
  // Wall time (s) the display step wants to run again; the ticker sleeps until then.
  std::atomic<double> refresh_at{0};
  int audio_off = 0;
  std::atomic<std::int64_t> device_call_time{0};
  int channel = 0;
  int requested_stream = -1;  // the avi_stream argument of player_open
  std::atomic<double> speed{1.0};
  std::atomic<int> frames_since_seek{0};
  std::atomic<int> show_immediately{0};
  // 1 from a single step until its picture is shown: a paused player shows only that one.
  std::atomic<int> step_picture{0};
  std::atomic<int> ticker_done{0};
  std::atomic<int> redraw_pending{0};

  // When set (by tools, before playing), the display step notes every picture it shows.
  struct PresentRecord {
    double pts;
    double wall;
    int steps;  // display steps since the last seek or open
  };
  std::vector<PresentRecord>* present_log = nullptr;

  // Counters for tools and tests.
  std::atomic<int> pictures_presented{0};
  std::atomic<int> pictures_dropped{0};
};

}  // namespace kavrin
