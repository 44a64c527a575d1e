// Graph construction through the own host: window_pair_map on a 321 x 481
// image with radius 10 (about 33 million entries) whole and sampled, timed
// against one copy of its outputs and with its peak memory beyond them, and
// lattice_adjacency on a 2000 x 2000 image, timed against one copy of its
// output.
//
// Peak memory (bench_calls.h) is the rise of the resident high-water mark
// during one call, less the bytes of the two outputs. The count of host
// allocations beside the two outputs is reported as well.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_calls.h"
#include "bench/bench_report.h"
#include "mexhost.h"
#include "parallel/parallel.h"

namespace {

using pixgraph_bench::outputBytes;
using pixgraph_bench::peakRise;

const mexhost::Plugin &graphPlugin(const std::string &name) {
  static mexhost::Plugin windows(std::string(PIXGRAPH_PLUGIN_DIR) + "/window_pair_map.so");
  static mexhost::Plugin lattice(std::string(PIXGRAPH_PLUGIN_DIR) + "/lattice_adjacency.so");
  return name == "window_pair_map" ? windows : lattice;
}

void BM_WindowPairMap321x481Radius10(benchmark::State &state) {
  const double rate = static_cast<double>(state.range(0)) / 100.0;
  auto size = mexhost::dense(1, 2, {321, 481});
  auto radii = mexhost::scalar(10);
  auto rateArray = mexhost::scalar(rate);
  const std::vector<const mxArray *> inputs = {size.get(), radii.get(), rateArray.get()};
  const auto &plugin = graphPlugin("window_pair_map");

  double peak = 0, outputs = 0, entries = 0, allocations = 0;
  peak = peakRise([&] {
    mexhost::CallResult r = plugin.call(2, inputs);
    outputs = outputBytes(r);
    entries = static_cast<double>(mxGetNumberOfElements(r.out(0)));
    allocations = static_cast<double>(r.allocations);
  });

  const pixgraph_bench::CallTimes t =
      pixgraph_bench::timeCalls(state, plugin, 2, inputs, pixgraph_bench::copySeconds);
  const double n = static_cast<double>(state.iterations());
  state.counters["entries"] = entries;
  state.counters["outputs_MiB"] = outputs / 1048576.0;
  state.counters["work_allocs"] = allocations - 2;
  if (peak >= 0) {
    state.counters["peak_extra_MiB"] = (peak - outputs) / 1048576.0;
    state.counters["extra_per_output"] = (peak - outputs) / outputs;  // bound: 0.25 unsampled
  }
  state.counters["copy_ms"] = 1e3 * t.floor / n;
  state.counters["time_per_copy"] = t.call / t.floor;  // bound: 1.5 unsampled
  char name[96];
  std::snprintf(name, sizeof name, "window_pair_map 321 x 481, radius 10%s",
                rate < 1 ? (rate < 0.2 ? ", rate 0.1" : ", rate 0.5") : "");
  pixgraph_bench::reportRow(name, t.call / n, "one copy of its outputs", t.floor / n,
                            rate < 1 ? 0 : 1 / 1.5);
}
// The unsampled list from the threaded build against the single-threaded one.
void BM_WindowPairMapThreads(benchmark::State &state) {
  auto size = mexhost::dense(1, 2, {321, 481});
  auto radii = mexhost::scalar(10);
  pixgraph_bench::BuildTimes times;
  for (auto _ : state) times.run(state, "window_pair_map", 2, {size.get(), radii.get()});
  const int threads = pixgraph::parallel::environmentThreads();
  state.counters["threads"] = threads;
  times.report(state, "window_pair_map", "window_pair_map, 321 x 481, radius 10, unsampled", threads,
               2);
}
BENCHMARK(BM_WindowPairMapThreads)->Unit(benchmark::kMillisecond)->Iterations(20);

// Rate 100 is the whole window; 50 and 10 sample it.
BENCHMARK(BM_WindowPairMap321x481Radius10)
    ->Arg(100)
    ->Arg(50)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Timed against one copy of its sparse output (values, row indices, column
// starts): what any way of building the lattice must at least write.
void BM_LatticeAdjacency2000x2000(benchmark::State &state) {
  auto n = mexhost::scalar(2000);
  auto connectivity = mexhost::scalar(static_cast<double>(state.range(0)));
  const auto &plugin = graphPlugin("lattice_adjacency");
  double entries = 0;
  {
    mexhost::CallResult r = plugin.call(1, {n.get(), n.get(), connectivity.get()});
    if (r.ok) entries = static_cast<double>(mxGetNzmax(r.out(0)));
  }
  const pixgraph_bench::CallTimes t = pixgraph_bench::timeCalls(
      state, plugin, 1, {n.get(), n.get(), connectivity.get()}, pixgraph_bench::copySeconds);
  const double runs = static_cast<double>(state.iterations());
  state.counters["entries"] = entries;
  state.counters["copy_ms"] = 1e3 * t.floor / runs;
  pixgraph_bench::reportRow(
      "lattice_adjacency 2000 x 2000, " + std::to_string(state.range(0)) + "-connected",
      t.call / runs, "one copy of its output", t.floor / runs);
}
BENCHMARK(BM_LatticeAdjacency2000x2000)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
