// Scan of a recorder card with 1,000 / 10,000 / 20,000 clips (warm cache): time per scan
// and clips per second. The card is built once per size from hard links to two small
// generated clips, with event and parking-event copies that the duplicate rules hide.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "library/data_dir.h"
#include "tests/fixtures/recorder_files.h"

namespace fs = std::filesystem;
using namespace kavrin;

namespace {

std::string BenchFolder() {
  const char* base = std::getenv("KAVRIN_BENCH_TMP");
  return (fs::path(base && *base ? base : fs::temp_directory_path().string()) / "kavrin-bench")
      .string();
}

// Card with `clips` files: 60 % continuous, 15 % events (a third of them copies of a
// continuous clip's second), 5 % manual, 15 % parking, 5 % parking events.
std::string Card(int clips) {
  std::string root = BenchFolder() + "/scan-" + std::to_string(clips);
  if (fs::exists(root + "/done")) return root;
  fs::remove_all(root);
  std::string base = BenchFolder() + "/scan-base";
  fs::create_directories(base);
  fixtures::ClipSpec spec;
  spec.generation = fixtures::Generation::kHeaderAtoms;
  spec.width = spec.height = 32;
  spec.frames = 30;
  spec.audio_rate = 8000;
  std::string atoms = base + "/atoms.AVI";
  if (!fs::exists(atoms) && !fixtures::WriteClip(atoms, spec)) std::abort();
  for (const char* d : {"NORMAL", "EVENT", "MANUAL", "PARKING", "EVENT_P"})
    fs::create_directories(root + "/" + d);
  const fixtures::StartTime t0{2017, 1, 25, 8, 0, 0};
  int n = 0, i = 0;
  auto place = [&](const char* folder, const char* tag, long second) {
    std::string name = fixtures::ClipFileName(fixtures::AddSeconds(t0, second), tag, "0001");
    std::string p = root + "/" + folder + "/" + name;
    if (::link(atoms.c_str(), p.c_str()) != 0) std::abort();
    ++n;
  };
  while (n < clips) {
    long s = 60L * i++;
    int slot = i % 20;
    if (slot < 12) {
      place("NORMAL", "NOR", s);
      if (slot == 0 && n < clips) place("EVENT", "EVT", s);  // hides this continuous clip
    } else if (slot < 14) {
      place("EVENT", "EVT", s + 7);
    } else if (slot < 15) {
      place("MANUAL", "MAN", s + 13);
    } else if (slot < 18) {
      place("PARKING", "PAK", s);
      if (slot == 15 && n < clips) place("EVENT_P", "EVP", s);  // hides this parking clip
    } else {
      place("EVENT_P", "EVP", s + 21);
    }
  }
  fixtures::WriteFileBytes(root + "/done", {});
  return root;
}

void BM_ScanRecorderFolders(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::string root = Card(files);
  int listed = 0;
  for (auto _ : state) {
    DataDirStruct lib;
    lib.ScanRecorderFolders(root);
    listed = lib.clip_count();
    benchmark::DoNotOptimize(listed);
  }
  state.counters["files"] = files;
  state.counters["listed"] = listed;
  state.counters["clips_per_second"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ScanRecorderFolders)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
