// How soon a player that has read its whole file takes up a seek and a close. Its demux
// thread keeps trying to read while the other channel plays on; a request that arrives
// during a wait between two tries waits for it unless the request wakes the thread.
// kavrin_end_wait_bench [ROUNDS] (default 20) on a generated 1 s two-camera clip.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine/bench_common.h"
#include "engine/player.h"
#include "engine/video_state.h"

using namespace kavrin;

namespace {

// Takes every picture off the queue until `stop`, so the decoder runs to the end of the file.
// It looks every millisecond instead of waiting on `pictures_cond`: the queue signals one
// waiter, and that must be the decoder.
void Drain(VideoState* is, const std::atomic<bool>& stop) {
  PictureQueue& q = is->pictq;
  while (!stop.load()) {
    SDL_LockMutex(q.pictures_lock);
    if (q.pictures_queued > 0) {
      q.read_slot = (q.read_slot + 1) % 2;
      q.pictures_queued--;
      SDL_CondSignal(q.pictures_cond);
    }
    SDL_UnlockMutex(q.pictures_lock);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double m : ms) sum += m;
  std::printf("%-32s mean %6.1f ms  median %6.1f ms  max %6.1f ms  (%zu rounds)\n", what,
              sum / ms.size(), ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string clip = bench::TwoCameraClip(1);
  if (clip.empty()) return 1;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string folder = clip.substr(0, clip.rfind('/'));
  const std::string name = clip.substr(clip.rfind('/') + 1);

  // Without display steps the bench takes the pictures itself. The other channel counts as
  // playing, so the player, once it has read and decoded its file, stays in its
  // end-of-file passes.
  engine().display_steps.store(0);
  if (!player_engine_start_core()) return 1;
  std::mt19937 random(1);
  std::uniform_int_distribution<int> phase_ms(0, 200);
  std::vector<double> seek_ms, close_ms;
  for (int i = 0; i < rounds; ++i) {
    engine().eof[1].store(0);
    VideoState* is = player_open(folder, name, 1, 0, 0, -1);
    if (!is) return 1;
    std::atomic<bool> stop{false};
    std::thread drain(Drain, is, std::cref(stop));
    // Once the player is at its end, a random delay samples the phase of its read retries.
    const auto at_end = [&] {
      while (engine().eof[0].load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(phase_ms(random)));
    };
    at_end();
    double t0 = bench::Now();
    player_seek_to_us(is, 0);
    while (is->seek_pending.load() != 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    seek_ms.push_back((bench::Now() - t0) * 1000.0);
    at_end();
    stop.store(true);  // the close destroys the queue's lock
    drain.join();
    t0 = bench::Now();
    player_close(is);
    close_ms.push_back((bench::Now() - t0) * 1000.0);
  }
  player_engine_stop_core();
  std::printf("clip %s\n", clip.c_str());
  Report("seek taken up at end of file", seek_ms);
  Report("close at end of file", close_ms);
  return 0;
}
