// Loading the telemetry of a 60-second 1920×1080 clip of each AVI generation (warm cache):
// the text stream is read chunk by chunk through the whole file, "strd" clips need only
// their header.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "library/avi_header.h"
#include "library/clip_name.h"
#include "library/telemetry.h"
#include "tests/fixtures/recorder_files.h"

namespace fs = std::filesystem;
using namespace kavrin;

namespace {

std::string Clip(fixtures::Generation g) {
  const char* base = std::getenv("KAVRIN_BENCH_TMP");
  std::string dir =
      (fs::path(base && *base ? base : fs::temp_directory_path().string()) / "kavrin-bench")
          .string();
  fs::create_directories(dir);
  const bool text = g == fixtures::Generation::kTextStream;
  // The two generations get different names, one minute apart, so both clips can stay in the
  // folder and be reused.
  std::string path =
      dir + "/" + (text ? "2017_0125_103000_NOR_0001.AVI" : "2017_0125_103100_NOR_0001.AVI");
  // The marker is written only after the clip succeeded. A run stopped halfway leaves no marker,
  // and the next one writes the clip again instead of measuring a partial file.
  if (!fs::exists(path + ".ok")) {
    fixtures::ClipSpec spec;
    spec.generation = g;
    spec.width = 1920;
    spec.height = 1080;
    spec.frames = 1800;
    spec.distinct_frames = 60;
    spec.quality = 24;
    spec.threads = 8;
    spec.drive_offset = 30;
    if (!fixtures::WriteClip(path, spec)) std::abort();
    fixtures::WriteFileBytes(path + ".ok", {});
  }
  return path;
}

void Load(benchmark::State& state, fixtures::Generation g) {
  std::string path = Clip(g);
  HeaderInfo h;
  // The header is read once, outside the timed loop, so the figures cover only LoadAviTelemetry.
  if (ReadClipHeader(path, CONTAINER_AVI, &h) != HDR_OK) std::abort();
  ClipTelemetry t;
  for (auto _ : state) {
    // Each iteration starts from an empty result, so nothing carries over from the one before. The
    // three header values have to be filled in again because this assignment clears them.
    t = ClipTelemetry{};
    t.total_frames = h.total_frames;
    t.frame_rate = h.video_streams[0].frame_rate;
    t.text_stream_index = h.text_stream_index;
    LoadAviTelemetry(t, path);
    benchmark::DoNotOptimize(t.g_samples.data());
  }
  // These counts describe the last load, which is why t is declared outside the loop.
  state.counters["fixes"] = t.gps_count;
  state.counters["samples"] = t.g_count;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}

void BM_TextStreamClip60s(benchmark::State& state) {
  Load(state, fixtures::Generation::kTextStream);
}
void BM_HeaderAtomClip60s(benchmark::State& state) {
  Load(state, fixtures::Generation::kHeaderAtoms);
}

}  // namespace

// The units differ because one load walks the whole file and the other needs only the header.
BENCHMARK(BM_TextStreamClip60s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaderAtomClip60s)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
