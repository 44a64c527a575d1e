// pixel_pair_weights through the own host: mode "F" on the window pattern of
// a 321 x 481 image with radius 5 and 3 features (about 9 million entries),
// timed against one copy of its output, and mode "IC" on the radius 10
// pattern of window_pair_map (about 33 million entries), timed against a bare
// loop that walks every entry into a preallocated array, with the call's work
// memory beside its output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "affinity/intervening_contour.h"
#include "bench/bench_calls.h"
#include "bench/bench_report.h"
#include "mexhost.h"
#include "parallel/parallel.h"

namespace {

// Mode "IC" options on an nr x nc image of random magnitudes and phases of
// +1 and -1, the same on every run.
mexhost::ArrayPtr contourOptions(int nr, int nc) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u;
  std::vector<double> emag(static_cast<std::size_t>(nr) * nc), ephase(emag.size());
  for (double &v : emag) v = u(gen);
  for (double &v : ephase) v = u(gen) < 0.5 ? -1.0 : 1.0;
  return mexhost::structure(
      mexhost::fields("mode", mexhost::string("IC"), "emag", mexhost::dense(nr, nc, emag), "ephase",
                      mexhost::dense(nr, nc, ephase), "isPhase", mexhost::scalar(1)));
}

struct WindowPattern {
  std::vector<double> rows, starts;
};

// Every pixel with the pixels after it in column-major order within r rows
// and r columns, 0-based.
WindowPattern windowPattern(int nr, int nc, int r) {
  WindowPattern p;
  p.starts.push_back(0);
  for (int c = 0; c < nc; ++c)
    for (int row = 0; row < nr; ++row) {
      p.rows.push_back(row + c * nr);
      for (int qc = c; qc <= c + r && qc < nc; ++qc)
        for (int qr = row - r; qr <= row + r; ++qr)
          if (qr >= 0 && qr < nr && (qc > c || qr > row)) p.rows.push_back(qr + qc * nr);
      p.starts.push_back(static_cast<double>(p.rows.size()));
    }
  return p;
}

void BM_PixelPairWeightsF(benchmark::State &state) {
  const int nr = 321, nc = 481, d = 3;
  const WindowPattern p = windowPattern(nr, nc, 5);
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> u;
  std::vector<double> F(static_cast<std::size_t>(nr) * nc * d);
  for (double &v : F) v = u(gen);
  auto rows = mexhost::uint32Column(p.rows);
  auto starts = mexhost::uint32Column(p.starts);
  auto options = mexhost::structure(
      mexhost::fields("mode", mexhost::string("F"), "F", mexhost::dense(nr * nc, d, F)));
  mexhost::Plugin plugin(std::string(PIXGRAPH_PLUGIN_DIR) + "/pixel_pair_weights.so");
  // Beside one copy of the sparse output, the floor of returning it.
  const pixgraph_bench::CallTimes t = pixgraph_bench::timeCalls(
      state, plugin, 1, {rows.get(), starts.get(), options.get()}, pixgraph_bench::copySeconds);
  const double runs = static_cast<double>(state.iterations());
  state.counters["entries"] = static_cast<double>(p.rows.size());
  state.counters["copy_ms"] = 1e3 * t.floor / runs;
  state.SetItemsProcessed(state.iterations() * static_cast<long>(p.rows.size()));
  pixgraph_bench::reportRow("pixel_pair_weights \"F\", 321 x 481, radius 5, 3 features",
                            t.call / runs, "one copy of its output", t.floor / runs);
}
BENCHMARK(BM_PixelPairWeightsF)->Unit(benchmark::kMillisecond)->MinTime(1.0);

using Clock = std::chrono::steady_clock;

using pixgraph_bench::peakRise;

// The weights of mode "IC" written without the plug-in: every entry of the
// pattern walked into a preallocated array, by interveningContour (Fold
// AnyMagnitudes) or by the walk the plug-in takes for magnitudes of +0 to +inf
// (OrderedMagnitudes). Its sizes are read from the arrays at run time, so it
// is not specialised on constants the plug-in cannot know.
template <class Fold>
void bareContourLoop(const std::int32_t *rows, const std::int32_t *starts, int n, int nr, int nc,
                     int planes, bool isPhase, const double *emag, const double *ephase,
                     double *out) {
  std::int64_t k = 0;
  for (int j = 0; j < n; ++j)
    for (std::int32_t p = starts[j]; p < starts[j + 1]; ++p, ++k) {
      const int i = rows[p];
      const double c =
          contourWalk<Fold>(i / nr, i % nr, j / nr, j % nr, emag, ephase, nr, nc, planes, isPhase);
      out[k] = i == j ? 1.0 : std::exp(-c * c);
    }
}

// Mode "IC" on a random 321 x 481 edge image with one plane, the phase a
// random sign per pixel, so that most segments cross a change.
//
// The bare loop writes into an array allocated just before it and not yet
// touched, as the plug-in's output is when its fill loop starts, so both pay
// the first touch of their pages; call_per_bare (bound 1.2) compares the two.
// call_per_warm_bare compares with the same loop over an array written
// before, which no fresh output can match, and call_per_ordered_bare with a
// fresh-array loop on the plug-in's own walk for these non-negative
// magnitudes. Beside them: the call's peak memory beyond its output, and its
// host allocations besides the output.
void BM_PixelPairWeightsIC321x481Radius10(benchmark::State &state) {
  const int nr = 321, nc = 481;
  mexhost::Plugin windows(std::string(PIXGRAPH_PLUGIN_DIR) + "/window_pair_map.so");
  mexhost::Plugin plugin(std::string(PIXGRAPH_PLUGIN_DIR) + "/pixel_pair_weights.so");
  auto size = mexhost::dense(1, 2, {nr, nc});
  auto radius = mexhost::scalar(10);
  mexhost::CallResult pattern = windows.call(2, {size.get(), radius.get()});
  if (!pattern.ok) {
    state.SkipWithError(pattern.errorText.c_str());
    return;
  }
  const mxArray *rowArray = pattern.out(0), *startArray = pattern.out(1);
  const auto *rows = static_cast<const std::int32_t *>(mxGetData(rowArray));
  const auto *starts = static_cast<const std::int32_t *>(mxGetData(startArray));
  const std::size_t entries = mxGetNumberOfElements(rowArray);

  auto options = contourOptions(nr, nc);
  const std::vector<const mxArray *> inputs = {rowArray, startArray, options.get()};

  double peak = 0, outputBytes = 0, allocations = 0;
  peak = peakRise([&] {
    mexhost::CallResult r = plugin.call(1, inputs);
    outputBytes = static_cast<double>(mxGetNzmax(r.out(0))) * (sizeof(double) + sizeof(mwIndex)) +
                  static_cast<double>(mxGetN(r.out(0)) + 1) * sizeof(mwIndex);
    allocations = static_cast<double>(r.allocations);
  });

  // The sizes reach the bare loop as run-time values read from the arrays, as
  // they reach the plug-in.
  const mxArray *emagArray = mxGetField(options.get(), 0, "emag");
  const int n = static_cast<int>(mxGetNumberOfElements(startArray)) - 1;
  const int rowCount = static_cast<int>(mxGetM(emagArray));
  const int colCount = static_cast<int>(mxGetN(emagArray));
  const int planes = static_cast<int>(mxGetNumberOfElements(emagArray)) / (rowCount * colCount);
  const bool isPhase = mxGetScalar(mxGetField(options.get(), 0, "isPhase")) != 0;
  const double *emag = mxGetPr(emagArray);
  const double *ephase = mxGetPr(mxGetField(options.get(), 0, "ephase"));
  auto bareLoop = [&](double *out, bool ordered) {
    const auto t0 = Clock::now();
    (ordered ? &bareContourLoop<OrderedMagnitudes>
             : &bareContourLoop<AnyMagnitudes>)(rows, starts, n, rowCount, colCount, planes,
                                                isPhase, emag, ephase, out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  std::vector<double> warm(entries, 0.0);

  // Each figure is the fastest of the iterations: other work on the machine
  // only ever adds time, so the minimum is the steadiest estimate.
  double callSeconds = 1e300, bareSeconds = 1e300, warmSeconds = 1e300, orderedSeconds = 1e300;
  auto freshLoop = [&](bool ordered) {
    auto *fresh = static_cast<double *>(std::calloc(entries, sizeof(double)));
    if (fresh == nullptr) std::abort();
    const double seconds = bareLoop(fresh, ordered);
    std::free(fresh);
    return seconds;
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    mexhost::CallResult r = plugin.call(1, inputs);
    const auto t1 = Clock::now();
    if (!r.ok) state.SkipWithError(r.errorText.c_str());
    state.PauseTiming();
    r = mexhost::CallResult();
    bareSeconds = std::min(bareSeconds, freshLoop(false));
    orderedSeconds = std::min(orderedSeconds, freshLoop(true));
    warmSeconds = std::min(warmSeconds, bareLoop(warm.data(), false));
    state.ResumeTiming();
    callSeconds = std::min(callSeconds, std::chrono::duration<double>(t1 - t0).count());
  }
  // The sum of the bare loop's weights, which shows that it ran in full.
  double sum = 0;
  for (double v : warm) sum += v;
  state.counters["bare_sum"] = sum;
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["call_ms"] = 1e3 * callSeconds;
  state.counters["ns_per_entry"] = 1e9 * callSeconds / static_cast<double>(entries);
  state.counters["bare_ms"] = 1e3 * bareSeconds;
  state.counters["call_per_bare"] = callSeconds / bareSeconds;  // bound: 1.2
  state.counters["call_per_warm_bare"] = callSeconds / warmSeconds;
  state.counters["call_per_ordered_bare"] = callSeconds / orderedSeconds;
  state.counters["work_allocs"] = allocations - 1;
  if (peak >= 0) state.counters["peak_extra_MiB"] = (peak - outputBytes) / 1048576.0;
  const char *name = "pixel_pair_weights \"IC\", 321 x 481, radius 10";
  pixgraph_bench::reportRow(name, callSeconds, "the bare loop into a new array", bareSeconds,
                            1 / 1.2);
  pixgraph_bench::reportRow(name, callSeconds, "the bare loop into a written array", warmSeconds);
  pixgraph_bench::reportRow(name, callSeconds, "the bare loop on the plug-in's walk",
                            orderedSeconds);
}
BENCHMARK(BM_PixelPairWeightsIC321x481Radius10)->Unit(benchmark::kMillisecond)->Iterations(5);

// Mode "IC" on the same pattern and images from the threaded build against
// the single-threaded one.
void BM_PixelPairWeightsICThreads(benchmark::State &state) {
  const int nr = 321, nc = 481;
  auto size = mexhost::dense(1, 2, {nr, nc});
  auto radius = mexhost::scalar(10);
  mexhost::CallResult pattern =
      pixgraph_bench::benchPlugin("window_pair_map").call(2, {size.get(), radius.get()});
  if (!pattern.ok) {
    state.SkipWithError(pattern.errorText.c_str());
    return;
  }
  auto options = contourOptions(nr, nc);
  pixgraph_bench::BuildTimes times;
  for (auto _ : state)
    times.run(state, "pixel_pair_weights", 1, {pattern.out(0), pattern.out(1), options.get()});
  state.counters["entries"] = static_cast<double>(mxGetNumberOfElements(pattern.out(0)));
  const int threads = pixgraph::parallel::environmentThreads();
  state.counters["threads"] = threads;
  times.report(state, "IC", "pixel_pair_weights \"IC\", 321 x 481, radius 10", threads, 8);
}
BENCHMARK(BM_PixelPairWeightsICThreads)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
