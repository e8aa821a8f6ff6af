// Drives and their figures for a card of 10,000 one-minute clips with a fix per second
// (600,000 fixes, the telemetry already read): the limit is 1 s. Build the release preset
// and run build/release/bin/bench_library_drives.
#include <benchmark/benchmark.h>

#include <cmath>

#include "library/clip_name.h"
#include "library/drives.h"

using namespace kavrin;

namespace {

struct Card {
  std::vector<DriveClip> clips;
  std::vector<std::vector<GpsFix>> fixes;
};

// Drives of an hour with a stop of ten minutes between them, every 20th clip an event.
Card MakeCard(int clip_count) {
  Card card;
  std::int64_t t = RecorderSeconds(2026, 6, 1, 7, 0, 0);
  double lat = 37.5, lon = 127.0;
  for (int i = 0; i < clip_count; ++i) {
    if (i > 0 && i % 60 == 0) t += 600;
    DriveClip c;
    c.key = std::to_string(i);
    c.flags = i % 20 == 7 ? KIND_EVENT : KIND_NORMAL;
    c.start = t;
    c.duration = 60;
    std::vector<GpsFix> fixes(60);
    for (int s = 0; s < 60; ++s) {
      GpsFix& f = fixes[s];
      f.status = s % 17 == 3 ? 'V' : 'A';
      f.is_rmc = 1;
      lat += 0.0001 * std::cos(i * 0.01);
      lon += 0.0001 * std::sin(i * 0.01);
      f.latitude = lat;
      f.longitude = lon;
      f.speed = 25 + 10 * std::sin(s * 0.1);
    }
    card.clips.push_back(std::move(c));
    card.fixes.push_back(std::move(fixes));
    t += 60;
  }
  return card;
}

void BM_DrivesOfCard(benchmark::State& state) {
  Card card = MakeCard(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<Drive> drives = GroupDrives(card.clips);
    for (Drive& d : drives) ComputeDrive(d, card.clips, [&card](int i) { return &card.fixes[i]; });
    benchmark::DoNotOptimize(drives.data());
  }
}
BENCHMARK(BM_DrivesOfCard)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
