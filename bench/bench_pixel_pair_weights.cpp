// pixel_pair_weights mode "F" through the own host, on the window pattern of
// a 321 x 481 image with radius 5 and 3 features (about 9 million entries).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "mexhost.h"

namespace {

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
  for (auto _ : state) {
    mexhost::CallResult r = plugin.call(1, {rows.get(), starts.get(), options.get()});
    if (!r.ok) state.SkipWithError(r.errorText.c_str());
    benchmark::DoNotOptimize(r.outputs);
  }
  state.counters["entries"] = static_cast<double>(p.rows.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(p.rows.size()));
}
BENCHMARK(BM_PixelPairWeightsF)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
