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
  // The first picture after pictures left undecoded for being late: due when the time line
  // reaches it, however far its time stamp jumps.
  bool after_skip = false;
  std::unique_ptr<std::uint8_t[]> pixels;
  int width = 0, height = 0;
  int ready = 0;
};

// One clock of a player. While the player runs it reads wall time + `offset`; paused, it
// stands at `time` (the player's `paused` decides, see engine/clock.cpp).
struct Clock {
  std::atomic<double> time{0};
  std::atomic<double> offset{0};
  // Sets the clock to `t` as of wall time `now`; `time` is stored first.
  void set(double t, double now) {
    time.store(t);
    offset.store(t - now);
  }
};

// The queue of converted pictures between the decoder (writer) and the display step
// (reader). Everything but `alloc_state` changes only under `pictures_lock`, and every
// change is followed by a signal of `pictures_cond`; both indices advance modulo 2.
struct PictureQueue {
  // DEC fills the slot at `write_slot`; EV allocates its pixels (`alloc_picture`) and
  // shows and frees the slot at `read_slot`. Under `pictures_lock`.
  PictureSlot pictures[2];
  int pictures_queued = 0;
  int read_slot = 0, write_slot = 0;
  // UI creates both in `player_open` and destroys them in `player_close`; fixed between.
  SDL_mutex* pictures_lock = nullptr;
  SDL_cond* pictures_cond = nullptr;
  // The last picture found late at decode time. DEC writes (`check_late`, `handle_flush`),
  // EV takes it (`video_refresh`); under `pictures_lock`.
  double late_pts = kNoPts;
  // Allocation hand-shake for the slot at `write_slot`: 0 idle, 1 event pushed (DEC),
  // 2 handler running (EV, 1 -> 2 -> 0); DEC takes a request back with 1 -> 0.
  std::atomic<int> alloc_state{0};
};

// What the decoder leaves out above normal speed when it cannot keep up (DEC only).
struct SkipState {
  // Late: packets are left undecoded up to a key picture that can be shown in time.
  bool to_key = false;
  bool non_ref = false;  // the decoder skips pictures nothing refers to
  // Decoded pictures still compared with their predecessor for skipped non-reference ones.
  int non_ref_tail = 0;
  // Wall seconds from sending a packet to receiving its picture (frame threads hold some),
  // while the decoder is fed without a break: a left-out run holds its pictures back.
  double latency = 0;
  struct Sent {
    double pts = kNoPts;
    double wall = 0;
    int runs = 0;  // runs left out before it
  };
  Sent sent[32];
  int next_sent = 0;
  int runs = 0;
  double last_decoded = kNoPts;  // time stamp of the previous decoded picture
  // Runs of packets left out that the decoded pictures have not passed yet, oldest first.
  struct Run {
    double first = 0, last = 0;
    int count = 0;
  };
  static constexpr int kOpenRuns = 8;
  Run open_runs[kOpenRuns];
  int open_run_count = 0;
  bool in_run = false;
  // The latest key picture's time and the distance of the last two (0: unknown).
  double last_key = kNoPts;
  double gop = 0;
  // Decoding went on from this key picture; the first picture queued at or after it is
  // marked `after_skip`.
  double resumed_at = kNoPts;
};

// What tools and tests watch of a player; playback never reads it.
struct PlayerProbes {
  struct PresentRecord {
    double pts;
    double wall;
    int steps;  // display steps since the last seek or open
  };
  // Set by tools before playing; when set, EV notes every picture it shows.
  std::vector<PresentRecord>* present_log = nullptr;
  // EV counts shown pictures; EV and DEC count dropped ones. Read by tools and tests.
  std::atomic<int> pictures_presented{0};
  std::atomic<int> pictures_dropped{0};
  // DEC writes: the video decoder's frame threads, and how often it was made again for a
  // new speed.
  std::atomic<int> decode_threads{0};
  std::atomic<int> decoder_rebuilds{0};
  // DEC: pictures never decoded above normal speed because they could not have been shown
  // in time: left out on the way to a key picture, and non-reference ones the decoder
  // skipped.
  std::atomic<int> pictures_skipped{0};
  std::atomic<int> non_reference_skipped{0};
  // Tests: wall seconds every decoded picture takes on top of the decoding (DEC sleeps).
  std::atomic<double> slow_decoding_s{0};
};

// Owners, as in docs/architecture.md: UI = UI thread, EV = engine event thread, DMX = demux,
// DEC = video decode, TICK = refresh tick, AUD = audio callback. "A writes, B reads" names
// the threads; a lock named after it guards the field, otherwise it is an atomic or is
// handed over by thread start and join.
struct VideoState {
  // Display and threads.
  std::atomic<int> zoom_on{0};          // UI writes; DEC, EV read
  std::atomic<int> display_enabled{0};  // UI writes; DEC, EV read
  SDL_Thread* demux_tid = nullptr;      // UI starts and joins
  SDL_Thread* video_tid = nullptr;      // DMX starts and joins
  SDL_Thread* refresh_tid = nullptr;    // DMX starts; UI joins after DMX

  // Control.
  std::atomic<int> quit_requested{0};  // UI, DMX write; all read
  // UI, EV (`handle_resume`) and DEC (after a step) write, under `pause_lock`; all read.
  std::atomic<int> paused{0};
  // Held while `paused` is turned over or a resume lands: the UI, the decoder after a single
  // step and the event thread all change it.
  std::mutex pause_lock;
  int demux_paused = 0;                         // DMX only
  std::atomic<int> seek_pending{0};             // UI sets (last), DMX clears
  std::atomic<int> seek_settle{0};              // DMX sets 4, DEC counts down
  std::atomic<int> seek_flags{0};               // UI writes, DMX reads
  std::atomic<std::int64_t> seek_target_us{0};  // UI writes; DMX, DEC read
  // An exact seek's picture time (seconds; kNoPts: the key frame is good enough), as asked
  // for, and taken over by the demuxer with the seek's serial. Pictures decoded before it
  // after the seek are dropped, the first at or after it is shown.
  std::atomic<double> seek_exact_pts{kNoPts};    // UI writes, DMX reads
  std::atomic<double> exact_target_pts{kNoPts};  // DMX writes, DEC reads and clears
  // One picture's time of the video stream (seconds; 0 until known).
  std::atomic<double> frame_seconds{0};    // DEC writes, UI reads
  std::atomic<int> demux_pause_result{0};  // DMX writes, UI reads
  AVFormatContext* demuxer = nullptr;      // UI opens, DMX closes on exit; DMX, DEC use
  // Read by other threads instead of `demuxer`, which the demux thread closes on exit.
  std::atomic<int> has_demuxer{0};
  std::atomic<std::int64_t> duration_us{0};  // UI, DMX write; UI, AUD, DMX read
  std::atomic<int> demuxer_is_avi{0};        // DMX writes, DEC reads

  // Audio side. DMX opens and closes the stream; between, AUD owns the decoding state under
  // SDL's device lock (the UI takes that lock in `discard_early_audio`).
  std::atomic<int> audio_index{-1};  // DMX writes; all read
  double audio_decoded_time = 0;
  AVStream* audio_track = nullptr;
  // Seconds per audio time stamp unit; set before the stream's packets are queued and
  // read by the audio callback and the speed change instead of the stream's time base.
  std::atomic<double> audio_time_unit{0};
  AVCodecContext* audio_codec = nullptr;
  PacketFifo audio_queue;  // DMX puts; AUD, UI get; its own lock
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
  Clock audio_clock;  // AUD, UI (`discard_early_audio`) write; EV, DEC, UI read
  // The sound device is closed while this player stands paused; its clock stands still
  // until the device is open again. AUD, UI write; EV, DEC, UI read.
  std::atomic<int> audio_suspended{0};
  AVFrame* audio_frame = nullptr;
  // Held while the audio stream closes, so a speed change never reads a closed stream.
  std::mutex audio_close_mutex;

  // Video side.
  std::atomic<double> due_time{0};  // EV, DEC (flush), UI/DEC (pause toggle) write; EV reads
  // EV writes (`set_video_clock`), DEC resets it under `pictures_lock`; all read.
  std::atomic<double> last_shown_pts{kNoPts};
  double last_gap = 0;  // EV; DEC resets it under `pictures_lock` while the queue is empty
  double decode_return_time = 0;     // DEC only
  double queue_delay = 0;            // DEC only
  std::atomic<double> next_pts{0};   // DEC (AUD without video) writes; UI, DMX, AUD read
  std::atomic<int> video_index{-1};  // DMX writes; all read
  AVStream* video_track = nullptr;   // DMX sets around DEC's life; DEC, EV read
  AVCodecContext* video_codec = nullptr;
  PacketFifo video_queue;  // DMX puts, DEC gets; its own lock
  Clock video_clock;       // EV, UI/DEC (pause toggle) write; EV, DEC, UI read
  PictureQueue pictq;
  SwsContext* scaler = nullptr;  // DEC only; UI frees it after the joins
  // The slot pixels of the channel's newest upload and the mirror flag it went up with,
  // under the channel's upload lock. The secondary renderer is given pictures only while
  // the magnified view is on; turning it on hands it this one first. The decoder never
  // converts into the slot of its newest upload, so the pixels stay valid until the next.
  // DEC writes, EV clears (`player_clear_frames`) and reads (`catch_up_secondary`).
  const std::uint8_t* newest_upload = nullptr;
  int newest_upload_mirror = 0;
  // The same for a picture handed over as the decoder's planes: a reference to the frame
  // (no copy), empty when the newest upload was packed.
  AVFrame* newest_frame = nullptr;
  // Wakes the player's demux and decode threads out of their waits while paused or full
  // (pause, resume, step, seek, speed, close, end of a stream); `wakes` counts the calls.
  // Any thread wakes; DMX and DEC wait.
  std::mutex idle_lock;
  std::condition_variable idle_cond;
  std::uint64_t wakes = 0;  // under idle_lock
  // Successful seeks so far (DMX writes), and the count the decoder had seen at its last
  // FLUSH marker (DEC only): pictures decoded before the marker of the latest seek never
  // end settling.
  std::atomic<int> seek_serial{0};
  int flush_serial = 0;
  // 1 while the engine volume is zero because this channel reached its end. DMX only.
  std::atomic<int> muted_at_end{0};
  // Pictures dropped in a row because they were late; a cap keeps something on screen.
  int late_run = 0;         // display step (EV only)
  int decode_late_run = 0;  // decoder (DEC only)
  // Doublings of the frame threads the speed asks for, after pictures went late or the
  // decoder was busy most of the time between two key pictures (DEC writes; tests read).
  std::atomic<int> decode_boost{0};
  // DEC only: the drop count at the last key picture, the time spent in the decoder since
  // and when that was, and key pictures since the open or the last seek.
  int drops_at_key = 0;
  double decode_busy_s = 0, decode_busy_since = 0;
  int decode_stretches = 0;
  SkipState skip;  // DEC only
  // 1 once the decoder delivered everything after an end-of-stream packet. DEC sets it
  // (0 on flush), DMX clears it on a seek and reads it.
  std::atomic<int> video_drained{0};

  // Set by UI in `player_open` before DMX starts, fixed afterwards; all read.
  char file_name[1024] = {};
  std::string folder;                  // UTF-8
  std::atomic<int> step_once{0};       // UI sets, DEC takes
  std::atomic<int> refresh_queued{0};  // TICK sets, EV clears under refresh_signal
  // Wall time (s) the display step wants to run again; the ticker sleeps until then.
  // EV (and TICK after a failed push) writes, TICK reads.
  std::atomic<double> refresh_at{0};
  int audio_off = 0;                              // UI, before DMX starts
  std::atomic<std::int64_t> device_call_time{0};  // AUD only
  int channel = 0;                                // UI, before DMX starts
  int requested_stream = -1;              // the avi_stream argument of player_open (UI, before DMX)
  std::atomic<double> speed{1.0};         // UI writes; DMX, DEC, EV, AUD read
  std::atomic<int> frames_since_seek{0};  // UI zeroes, EV counts; EV, DEC read
  std::atomic<int> show_immediately{0};   // UI writes; EV reads
  // 1 from a single step until its picture is shown: a paused player shows only that one.
  // UI sets, EV clears.
  std::atomic<int> step_picture{0};
  std::atomic<int> ticker_done{0};     // TICK sets on exit, EV reads
  std::atomic<int> redraw_pending{0};  // UI sets, EV takes

  // Tools and tests only.
  using PresentRecord = PlayerProbes::PresentRecord;
  PlayerProbes probes;
};

}  // namespace kavrin
