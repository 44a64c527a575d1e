// The constrained fit through the own host: one sweep of coarse_to_fine_fit
// at power 3 on a 321 x 481 x 8 array with random weights (8 x 8 blocks
// every 4 pixels, 9801 of them), its time and its peak memory beyond the
// output, against one copy of X, which the call itself makes into its
// output.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_calls.h"
#include "bench/bench_report.h"
#include "mexhost.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the memory figures from one call before the timed loop, then times repeated calls on the
// same inputs beside a memcpy of X.
void BM_CoarseToFineFit321x481x8Power3(benchmark::State &state) {
  const int rows = 321, cols = 481, K = 8, P = rows * cols;
  // One generator with a fixed seed fills X, A, W and V in turn, so each run sees the same data;
  // reordering the fills changes it.
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> u(0.05, 1.0);
  std::vector<double> X(static_cast<std::size_t>(P) * K), A(X.size()), W(4 * X.size()), V(2 * K);
  // Column-major layout: pixel p of class k is at p + P * k, with P = 154401. Each draw is at
  // least 0.05, so the sum over 8 classes is at least about 0.4 and the division is sound;
  // afterwards the classes of a pixel sum to 1.
  for (int p = 0; p < P; ++p) {
    double sum = 0;
    for (int k = 0; k < K; ++k) sum += X[p + P * k] = u(gen);
    for (int k = 0; k < K; ++k) X[p + P * k] /= sum;
  }
  for (double &a : A) a = u(gen);
  for (double &w : W) w = u(gen);
  for (double &v : V) v = 0.5 + u(gen);
  auto power = mexhost::scalar(3), dims = mexhost::dense(1, 2, {double(rows), double(cols)});
  auto x = mexhost::column(X), a = mexhost::column(A), w = mexhost::column(W);
  auto v = mexhost::column(V), k = mexhost::scalar(K), mode = mexhost::scalar(0);
  const std::vector<const mxArray *> inputs = {power.get(), dims.get(), x.get(), a.get(),
                                               w.get(),     v.get(),    k.get(), mode.get()};
  mexhost::Plugin plugin(std::string(PIXGRAPH_PLUGIN_DIR) + "/coarse_to_fine_fit.so");

  double outputs = 0, allocations = 0;
  std::string printed;
  // The result dies with the lambda, so the figures and the text are copied out of it here.
  const double peak = pixgraph_bench::peakRise([&] {
    mexhost::CallResult r = plugin.call(1, inputs);
    outputs = pixgraph_bench::outputBytes(r);
    allocations = static_cast<double>(r.allocations);
    printed = r.printed;
  });

  // Allocated and zeroed once, so the timed copies write into memory already touched.
  std::vector<double> copy(X.size());
  const pixgraph_bench::CallTimes t =
      pixgraph_bench::timeCalls(state, plugin, 1, inputs, [&](const mexhost::CallResult &) {
        const auto t0 = Clock::now();
        std::memcpy(copy.data(), X.data(), X.size() * sizeof(double));
        // Keeps the compiler from dropping the memcpy, whose result is never read.
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - t0).count();
      });
  const double n = static_cast<double>(state.iterations());
  state.counters["outputs_MiB"] = outputs / 1048576.0;
  // Less one for the output array itself.
  state.counters["work_allocs"] = allocations - 1;
  if (peak >= 0) state.counters["peak_extra_KiB"] = (peak - outputs) / 1024.0;
  state.counters["copy_ms"] = 1e3 * t.floor / n;
  // Both are totals over the same iterations, so the ratio needs no division by n.
  state.counters["time_per_copy"] = t.call / t.floor;
  // Drops the last character; for empty text size() - 1 wraps round and substr still gives an
  // empty label.
  state.SetLabel(printed.substr(0, printed.size() - 1));
  pixgraph_bench::reportRow("coarse_to_fine_fit 321 x 481 x 8, power 3", t.call / n,
                            "one copy of X", t.floor / n);
}
BENCHMARK(BM_CoarseToFineFit321x481x8Power3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
