// The discretisation plug-ins through the own host on a 154401 x 20 matrix
// (the eigenvectors of a 321 x 481 image, 20 classes): row_argmax,
// label_block_sums with random labels, and broadcast_vector_op with a row
// and a column vector, into a new array and in place; each beside one read
// of the matrix or, with a new array, one copy of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_calls.h"
#include "bench/bench_report.h"
#include "compiler.h"
#include "mexhost.h"

namespace {

constexpr mwSize kRows = 154401, kCols = 20;

const mexhost::Plugin &discretisePlugin(const std::string &name) {
  static mexhost::Plugin argmax(std::string(PIXGRAPH_PLUGIN_DIR) + "/row_argmax.so");
  static mexhost::Plugin sums(std::string(PIXGRAPH_PLUGIN_DIR) + "/label_block_sums.so");
  static mexhost::Plugin broadcast(std::string(PIXGRAPH_PLUGIN_DIR) + "/broadcast_vector_op.so");
  return name == "row_argmax" ? argmax : name == "label_block_sums" ? sums : broadcast;
}

std::vector<double> randomScores(std::size_t count) {
  std::mt19937 gen(9);
  std::normal_distribution<double> value;
  std::vector<double> out(count);
  for (double &x : out) x = value(gen);
  return out;
}

// One pass over the values of X, four accumulators, so the loop waits on
// memory only: the least any function of all of X costs.
PIXGRAPH_NOINLINE double readOnce(const double *x, std::size_t count) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    s0 += x[k];
    s1 += x[k + 1];
    s2 += x[k + 2];
    s3 += x[k + 3];
  }
  for (; k < count; ++k) s0 += x[k];
  return (s0 + s1) + (s2 + s3);
}

// Each call timed beside, untimed by the benchmark, one read of X (the
// memory-read bound) or, for a call that returns a new array of X's size,
// one copy of that output (the floor of returning it).
void run(benchmark::State &state, const std::string &name, const mexhost::Plugin &plugin, int nlhs,
         const std::vector<const mxArray *> &inputs, const mxArray *X, bool copyFloor = false) {
  using Clock = std::chrono::steady_clock;
  const double *x = mxGetPr(X);
  const std::size_t count = mxGetNumberOfElements(X);
  double seconds = 0, floor = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    mexhost::CallResult r = plugin.call(nlhs, inputs);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    if (!r.ok) state.SkipWithError(r.errorText.c_str());
    benchmark::DoNotOptimize(r.outputs);
    state.PauseTiming();
    if (copyFloor) {
      floor += pixgraph_bench::copySeconds(r);
    } else {
      const auto t1 = Clock::now();
      benchmark::DoNotOptimize(readOnce(x, count));
      floor += std::chrono::duration<double>(Clock::now() - t1).count();
    }
    r = mexhost::CallResult();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kRows) * kCols);
  state.counters["floor_ms"] = 1e3 * floor / runs;
  pixgraph_bench::reportRow(name, seconds / runs,
                            copyFloor ? "one copy of its output" : "one read of X", floor / runs);
}

void BM_RowArgmax(benchmark::State &state) {
  auto X = mexhost::dense(kRows, kCols, randomScores(std::size_t(kRows) * kCols));
  run(state, "row_argmax 154401 x 20", discretisePlugin("row_argmax"), 1, {X.get()}, X.get());
}
BENCHMARK(BM_RowArgmax)->Unit(benchmark::kMillisecond);

void BM_LabelBlockSums(benchmark::State &state) {
  auto X = mexhost::dense(kRows, kCols, randomScores(std::size_t(kRows) * kCols));
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> label(1, kCols);
  std::vector<double> labels(kRows);
  for (double &l : labels) l = label(gen);
  auto L = mexhost::int32Column(labels);
  run(state, "label_block_sums 154401 x 20", discretisePlugin("label_block_sums"), 1,
      {L.get(), X.get()}, X.get());
}
BENCHMARK(BM_LabelBlockSums)->Unit(benchmark::kMillisecond);

// Argument 0: "row" with a 1 x 20 vector or "col" with a 154401 x 1 one;
// argument 1: 1 for a new array, 0 in place. In place the factors are 1, so
// that repeated calls leave the values as they are.
void BM_BroadcastVectorOp(benchmark::State &state) {
  const bool row = state.range(0) == 0;
  const int nlhs = static_cast<int>(state.range(1));
  auto A = mexhost::dense(kRows, kCols, randomScores(std::size_t(kRows) * kCols));
  const mwSize n = row ? kCols : kRows;
  auto v = mexhost::dense(row ? 1 : n, row ? n : 1, std::vector<double>(n, nlhs ? 1.5 : 1.0));
  auto op = mexhost::string(".*"), direction = mexhost::string(row ? "row" : "col");
  state.SetLabel(std::string(row ? "row" : "col") + (nlhs ? ", new array" : ", in place"));
  run(state,
      std::string("broadcast_vector_op '") + (row ? "row" : "col") + "' 154401 x 20, " +
          (nlhs ? "with an output" : "in place"),
      discretisePlugin("broadcast_vector_op"), nlhs, {A.get(), v.get(), op.get(), direction.get()},
      A.get(), nlhs == 1);
}
BENCHMARK(BM_BroadcastVectorOp)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
