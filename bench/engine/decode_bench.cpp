// Decode-and-convert throughput of both 1080p channels against the ffmpeg tool decoding
// the same video streams: kavrin_decode_bench [CLIP] (default: a generated 20 s clip).
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <thread>

#include "bench/engine/bench_common.h"
#include "engine/player.h"
#include "engine/video_state.h"

using namespace kavrin;

namespace {

// Takes every picture off the queue as soon as it is there.
int Drain(VideoState* is) {
  // Counts the pictures taken and runs until the channel has ended and its queue stays empty.
  int n = 0;
  for (;;) {
    SDL_LockMutex(is->pictq.pictures_lock);
    if (is->pictq.pictures_queued == 0) {
      SDL_UnlockMutex(is->pictq.pictures_lock);
      // The flags are read after the lock is released, so a picture may be queued between the
      // empty check and this test. The second look after 20 ms catches it, and only a queue still
      // empty then ends the count.
      if (is->has_demuxer.load() == 0 || is->video_drained.load() == 1) {
        SDL_Delay(20);
        SDL_LockMutex(is->pictq.pictures_lock);
        const bool more = is->pictq.pictures_queued > 0;
        SDL_UnlockMutex(is->pictq.pictures_lock);
        if (!more) return n;
        continue;
      }
      SDL_Delay(0);
      continue;
    }
    // A picture marked `discard` still frees its slot but is left out of the throughput figure.
    if (!is->pictq.pictures[is->pictq.read_slot].discard) n++;
    is->pictq.read_slot = (is->pictq.read_slot + 1) % 2;
    is->pictq.pictures_queued--;
    SDL_CondSignal(is->pictq.pictures_cond);
    SDL_UnlockMutex(is->pictq.pictures_lock);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string clip = argc > 1 ? argv[1] : bench::TwoCameraClip(20);
  if (clip.empty()) return 1;
  // The last argument 0 keeps a driver already named in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  const bench::Usage ff =
      bench::RunMeasured({"ffmpeg", "-nostdin", "-i", clip, "-map", "0:v", "-f", "null", "-"});

  engine().display_steps.store(0);
  if (!player_engine_start_core()) return 1;
  // Taken after the engine has started, so start-up is left out while opening both players is
  // included. RUSAGE_SELF covers all threads of this process but not the ffmpeg child.
  rusage r0{};
  getrusage(RUSAGE_SELF, &r0);
  const double t0 = bench::Now();
  const std::string folder = clip.substr(0, clip.rfind('/'));
  const std::string name = clip.substr(clip.rfind('/') + 1);
  VideoState* rear = player_open(folder, name, 1, 1, 2, -1);
  VideoState* front = player_open(folder, name, 0, 0, 0, -1);
  if (!rear || !front) return 1;
  int counts[2] = {0, 0};
  // Both queues have to be emptied at the same time: each has two slots, so a channel left for
  // later would soon have no free slot.
  std::thread t([&] { counts[1] = Drain(rear); });
  counts[0] = Drain(front);
  t.join();
  const double wall = bench::Now() - t0;
  rusage r1{};
  // Read before the players close, which keeps their teardown out of the CPU figure.
  getrusage(RUSAGE_SELF, &r1);
  player_close(front);
  player_close(rear);
  player_engine_stop_core();
  const double cpu = bench::CpuSeconds(r1) - bench::CpuSeconds(r0);

  std::printf("clip %s\n", clip.c_str());
  std::printf(
      "engine  decode+convert (YUYV %dx%d) both channels: %d + %d pictures, wall %.2f s, cpu %.2f "
      "s, peak rss %ld MiB\n",
      engine().surface_width, engine().surface_height, counts[0], counts[1], wall, cpu,
      r1.ru_maxrss / 1024);
  std::printf("ffmpeg  -map 0:v -f null: wall %.2f s, cpu %.2f s, peak rss %ld MiB\n", ff.wall_s,
              ff.cpu_s, ff.peak_rss_kb / 1024);
  std::printf("ratio engine/ffmpeg: wall %.2f, cpu %.2f\n", wall / ff.wall_s, cpu / ff.cpu_s);
  return 0;
}
