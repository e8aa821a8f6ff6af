// Cost of the sensor graph's repaint, which runs every 500 ms while a clip plays: the
// vertices of one line, and a whole off-screen paint of three lines (needs a display:
// xvfb-run -a bench/graph_bench). Samples: 1 minute, 10 minutes and 100 minutes at 30 fps.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>

#include "platform/wx_log.h"
#include "views/push_graph.h"
#include "views/sensor_rules.h"

namespace {

// Times the graph's work at two levels, the points of one line and a full Render into a bitmap,
// both fed by sine waves from Samples. The paint needs a running toolkit but no event loop, so
// main starts wxWidgets by hand, runs the benchmarks in between and shuts it down again.
std::vector<std::int32_t> Samples(int n, double phase) {
  std::vector<std::int32_t> v(n);
  // One wave takes about 628 samples (2 * pi / 0.01); the phase, in radians, shifts one line
  // against another.
  for (int i = 0; i < n; ++i)
    v[i] = kavrin::SensorAxisValue(static_cast<float>(std::sin(i * 0.01 + phase)), 0, 4000000, 0);
  return v;
}

void BM_PolylinePoints(benchmark::State& state) {
  const auto values = Samples(static_cast<int>(state.range(0)), 0);
  const kavrin::Rect plot{8, 22, 568, 134};
  for (auto _ : state) benchmark::DoNotOptimize(kavrin::PolylinePoints(values, plot, 4000000));
}
BENCHMARK(BM_PolylinePoints)->Arg(1800)->Arg(18000)->Arg(180000);

void BM_GraphPaint(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
  auto* graph = new kavrin::C2DPushGraph;
  graph->Create(frame, 1014, wxRect(0, 0, 576, 140));
  graph->plot_rect = kavrin::Rect{8, 22, 568, 134};
  graph->maximum = 4000000;
  graph->SetCaptionRects({10, 3, 80, 21}, {90, 3, 160, 21}, {170, 3, 240, 21});
  for (std::uint32_t id = 0; id < 3; ++id) {
    graph->AddLine(id, kavrin::kSensorAxisColours[id]);
    // FindLine's result is used unchecked, so the line must have been added first. The id doubles
    // as the phase, which keeps the three curves apart.
    graph->FindLine(id)->values = Samples(static_cast<int>(state.range(0)), id);
  }
  wxBitmap bmp(576, 140, 24);
  int percent = 0;
  for (auto _ : state) {
    wxMemoryDC dc(bmp);
    // The cursor runs from 0 to 100 and starts again, so successive paints differ.
    graph->cursor_percent = percent++ % 101;
    graph->Render(dc);
  }
  frame->Destroy();
}
BENCHMARK(BM_GraphPaint)->Arg(1800)->Arg(18000)->Arg(180000)->Unit(benchmark::kMillisecond);

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

// Supplies the application object but no main, which leaves this file free to define its own.
wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Must come before wxEntryStart, because GTK picks its backend when it is initialised. The 1
  // replaces a value already set.
  setenv("GDK_BACKEND", "x11", 1);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  kavrin::RouteToolkitLog();
  // Only OnInit is run; the main loop is never entered, so the benchmarks run straight from main.
  wxTheApp->CallOnInit();
  benchmark::RunSpecifiedBenchmarks();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
