#pragma once
// Pieces of the player that the engine's own files share.
#include "engine/video_state.h"

namespace kavrin {

// Demux loop constants.
constexpr int kTotalQueueLimit = 15728640;
constexpr int kAudioQueueEnough = 327680;
constexpr int kVideoQueueEnoughPackets = 5;
constexpr std::int64_t kEndWindowUs = 1000000;
constexpr double kFastEndFraction = 0.99;
constexpr int kAssumedAviFrameRate = 30;
// Longest sleep of a paused player's threads: whatever ends the pause wakes them, so this
// only bounds a wake-up that went missing. Playing, a full demuxer looks again this often.
constexpr double kIdleRecheckS = 1.0;
constexpr double kFullRecheckS = 0.01;
// A player whose file failed waits for its close in steps this long; the close wakes it.
constexpr double kReadErrorRecheckS = 0.1;

int stream_component_open(VideoState* is, int stream_index);
void stream_component_close(VideoState* is, int stream_index);

// Frame threads for a decoder of `width` x `height` at `fps` played at `speed`, with one
// thread given per `per_thread_rate` pixels a second; at most `cpus`.
int video_decode_threads(int width, int height, double fps, double speed, int cpus,
                         double per_thread_rate);
int video_decode_threads_for(const VideoState* is, const AVStream* st);
// A video decoder of `st` with `threads` frame threads; null when it cannot be opened.
AVCodecContext* open_video_decoder(const AVStream* st, int threads);

int SDLCALL video_decode_thread(void* arg);
// Gives the channel's secondary renderer the newest picture (engine event thread).
void catch_up_secondary(VideoState* is);
int SDLCALL refresh_tick_thread(void* arg);

// Audio side.
int audio_negotiate_layout(VideoState* is, AVCodecContext* codec, AVChannelLayout* wanted);
int audio_open_device(VideoState* is, AVCodecContext* codec, const AVChannelLayout* wanted);
void SDLCALL audio_callback(void* userdata, Uint8* stream, int len);
// Byte size of the audio device buffer as SDL reported it.
int audio_decode_frame(VideoState* is, double* pts);
void audio_close_device(VideoState* is);
// Closes the sound device once its player has stood paused a while and opens it again when
// the player goes on. Runs on the engine's event thread.
void audio_idle_check();

// Mixing volume for one callback chunk: 0 within the last 3 % of the clip.
int audio_mix_volume(const VideoState* is, float* fraction);

// The layout to ask the device for: SDL_AUDIO_CHANNELS when usable, else the decoder's,
// without the stereo-downmix bits and with 3, 5 and more than 6 channels reduced.
AVChannelLayout audio_wanted_layout(const char* env_channels, const AVChannelLayout& dec_layout,
                                    int dec_channels);

// Default layout for `channels`, or an empty layout when there is none.
AVChannelLayout default_layout(int channels);

}  // namespace kavrin

namespace kavrin {
// Display step for one EV_REFRESH (engine event thread).
void video_refresh(VideoState* is);
// Device-loss watch, before each engine event is dispatched.
void device_loss_watch();
// How far (seconds) the clock that leads the channel is past a picture of time `pts`;
// 0 when nothing leads it but its own schedule.
double clock_lateness(const VideoState* is, double pts);
// Late pictures dropped in a row before one is shown anyway.
constexpr int kMaxLateRun = 8;
// Display steps after an open or a seek before pictures are dropped for being late.
constexpr int kLateDropStartSteps = 30;
// Clip time of the channel the shared time line has reached at wall time `now`; kNoPts
// where none applies: at normal speed or slower, paused, or before the run's first
// picture.
double time_line_at(const VideoState* is, double now);
// Forgets the line (a seek: the next shown picture starts it again).
void clear_time_line();
// Target delay of the next picture against the master clock.
double compute_target_delay(double delay, const VideoState* is);
// Two-channel pacing inside the display step; true when this step must wait.
bool pacing_holds_back(VideoState* is, int steps_before);
// Present (or, with `redraw`, repeat) the channel's current picture.
void show_picture(VideoState* is, bool redraw);
}  // namespace kavrin
