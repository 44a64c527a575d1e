// The spectral operators through the own host, on the affinity pattern of a
// 321 x 481 image with radius 10 (about 33 million stored entries in the
// lower triangle L): lower_sym_product against one read of L's values and
// 32-bit row indices and against Eigen's symmetric product from the lower
// triangle; diag_scale_sparse against one read of L and one write of a
// result of its size; projected_sym_product with 20 constraints against
// lower_sym_product and four products with A; the block forms of both
// products, per column, against their vector calls and the read of L, and
// lower_sym_product's on the lattice and far links of the same image (a
// pattern whose blocks' parts reach far beyond their columns); the dense
// products of a block eigensolver (block_gram, block_combine) on
// 116352 x 36 blocks, their threaded builds against their single-threaded ones.
//
// Each benchmark times its variants in turn inside one loop, so they see the
// same machine state, and reports the best time of each and their ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bench/bench_calls.h"
#include "bench/bench_report.h"
#include "bench/read_bound.h"
#include "compiler.h"
#include "mexhost.h"
#include "operators/diag_scale_sparse_kernel.h"
#include "parallel/parallel.h"
#include "sparse_kernels/sparse_kernels.h"

#ifdef PIXGRAPH_HAVE_EIGEN
#include <Eigen/SparseCore>
#endif

namespace {

const mexhost::Plugin &operatorPlugin(const std::string &name) {
  static mexhost::Plugin windows(std::string(PIXGRAPH_PLUGIN_DIR) + "/window_pair_map.so");
  static mexhost::Plugin lower(std::string(PIXGRAPH_PLUGIN_DIR) + "/lower_sym_product.so");
  static mexhost::Plugin projected(std::string(PIXGRAPH_PLUGIN_DIR) + "/projected_sym_product.so");
  static mexhost::Plugin scale(std::string(PIXGRAPH_PLUGIN_DIR) + "/diag_scale_sparse.so");
  static mexhost::Plugin floor(std::string(PIXGRAPH_PLUGIN_DIR) + "/output_floor.so");
  if (name == "window_pair_map") return windows;
  if (name == "output_floor") return floor;
  if (name == "lower_sym_product") return lower;
  if (name == "projected_sym_product") return projected;
  return scale;
}

// A value in (0, 1] from an integer, cheap and reproducible.
double hashValue(std::uint64_t k) {
  k = (k ^ (k >> 31)) * 0x9E3779B97F4A7C15ull;
  k ^= k >> 29;
  return static_cast<double>((k >> 11) + 1) / 9007199254740992.0;
}

// A rows x columns block of values in (-0.5, 0.5], element e from
// hashValue(e + seed).
mexhost::ArrayPtr centredBlock(std::size_t rows, std::size_t columns, std::uint64_t seed) {
  std::vector<double> values(rows * columns);
  for (std::size_t e = 0; e < values.size(); ++e) values[e] = hashValue(e + seed) - 0.5;
  return mexhost::dense(static_cast<mwSize>(rows), static_cast<mwSize>(columns), values);
}

// L: the window pattern of window_pair_map with weights in (0, 1]; x and d:
// dense vectors of its order.
struct Affinity {
  mexhost::ArrayPtr L, x, d;
  std::size_t n = 0, entries = 0;
};

const Affinity &affinity() {
  static const Affinity a = [] {
    Affinity f;
    auto size = mexhost::dense(1, 2, {321, 481});
    auto radius = mexhost::scalar(10);
    mexhost::CallResult r = operatorPlugin("window_pair_map").call(2, {size.get(), radius.get()});
    if (!r.ok) throw std::runtime_error(r.errorText);
    const auto *rows = static_cast<const std::uint32_t *>(mxGetData(r.out(0)));
    const auto *starts = static_cast<const std::uint32_t *>(mxGetData(r.out(1)));
    f.entries = mxGetNumberOfElements(r.out(0));
    f.n = mxGetNumberOfElements(r.out(1)) - 1;
    const auto n = static_cast<mwSize>(f.n);
    f.L.reset(mxCreateSparse(n, n, static_cast<mwSize>(f.entries), mxREAL));
    mwIndex *jc = mxGetJc(f.L.get());
    mwIndex *ir = mxGetIr(f.L.get());
    double *pr = mxGetPr(f.L.get());
    for (std::size_t c = 0; c <= f.n; ++c) jc[c] = static_cast<mwIndex>(starts[c]);
    for (std::size_t k = 0; k < f.entries; ++k) {
      ir[k] = static_cast<mwIndex>(rows[k]);
      pr[k] = hashValue(k);
    }
    std::vector<double> x(f.n), d(f.n);
    for (std::size_t i = 0; i < f.n; ++i) {
      x[i] = hashValue(i + 12345) - 0.5;
      d[i] = 1.0 / std::sqrt(1.0 + 100.0 * hashValue(i + 777));
    }
    f.x = mexhost::dense(n, 1, x);
    f.d = mexhost::dense(n, 1, d);
    return f;
  }();
  return a;
}

// Best-of timer for several variants measured in turn.
using Best = pixgraph_bench::BestTime;

// One read of the values and row indices and one write of both into out.
PIXGRAPH_NOINLINE void readWriteOnce(const double *pr, const mwIndex *ir, std::size_t count,
                                     double *outPr, mwIndex *outIr) {
  for (std::size_t k = 0; k < count; ++k) {
    outIr[k] = ir[k];
    outPr[k] = pr[k];
  }
}

mexhost::CallResult callChecked(benchmark::State &state, const std::string &name,
                                const std::vector<const mxArray *> &inputs) {
  mexhost::CallResult r = operatorPlugin(name).call(1, inputs);
  if (!r.ok) state.SkipWithError(r.errorText.c_str());
  return r;
}

void BM_LowerSymProduct(benchmark::State &state) {
  const Affinity &a = affinity();
  const mxArray *L = a.L.get();
  const double *pr = mxGetPr(L);
  const mwIndex *ir = mxGetIr(L);
  Best plugin, read, eigen;
#ifdef PIXGRAPH_HAVE_EIGEN
  const mwIndex *jc = mxGetJc(L);
  double difference = 0;
  using Csc = Eigen::SparseMatrix<double, Eigen::ColMajor, mwIndex>;
  const Eigen::Map<const Csc> lower(static_cast<Eigen::Index>(a.n), static_cast<Eigen::Index>(a.n),
                                    static_cast<Eigen::Index>(a.entries), jc, ir, pr);
  const Eigen::Map<const Eigen::VectorXd> ex(mxGetPr(a.x.get()), static_cast<Eigen::Index>(a.n));
  Eigen::VectorXd ey(static_cast<Eigen::Index>(a.n));
#endif
  for (auto _ : state) {
    read.time([&] { benchmark::DoNotOptimize(pixgraph_bench::readOnce(pr, ir, a.entries)); });
    mexhost::CallResult r;
    plugin.time([&] { r = callChecked(state, "lower_sym_product", {a.x.get(), L}); });
#ifdef PIXGRAPH_HAVE_EIGEN
    eigen.time([&] {
      ey.noalias() = lower.selfadjointView<Eigen::Lower>() * ex;
      benchmark::DoNotOptimize(ey.data());
    });
    const double *y = mxGetPr(r.out(0));
    for (std::size_t i = 0; i < a.n; ++i)
      difference = std::max(difference, std::fabs(y[i] - ey[static_cast<Eigen::Index>(i)]));
#endif
  }
  state.counters["entries"] = static_cast<double>(a.entries);
  state.counters["plugin_ms"] = plugin.ms();
  state.counters["read_ms"] = read.ms();
  state.counters["per_read"] = plugin.seconds / read.seconds;  // target <= 1.3
#ifdef PIXGRAPH_HAVE_EIGEN
  state.counters["eigen_ms"] = eigen.ms();
  state.counters["per_eigen"] = plugin.seconds / eigen.seconds;  // target <= 1
  state.counters["max_diff"] = difference;
#endif
  const char *name = "lower_sym_product(x, L), L of 321 x 481, radius 10";
  pixgraph_bench::reportRow(name, plugin.seconds, "one read of L's values and row indices",
                            read.seconds, 1 / 1.3);
#ifdef PIXGRAPH_HAVE_EIGEN
  pixgraph_bench::reportRow(name, plugin.seconds, "Eigen: selfadjointView<Lower>() * x",
                            eigen.seconds, 1);
#endif
}
BENCHMARK(BM_LowerSymProduct)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_DiagScaleSparse(benchmark::State &state) {
  const Affinity &a = affinity();
  const mxArray *L = a.L.get();
  const double *pr = mxGetPr(L), *d = mxGetPr(a.d.get());
  const mwIndex *ir = mxGetIr(L), *jc = mxGetJc(L);
  const auto n = static_cast<mwSize>(a.n), nzmax = mxGetNzmax(L);
  auto copyFlag = mexhost::scalar(1);
  Best plugin, copy, kernel, fresh, warm;
  mexhost::ArrayPtr kept(mxCreateSparse(n, n, nzmax, mxREAL));
  for (auto _ : state) {
    plugin.time([&] { callChecked(state, "diag_scale_sparse", {L, a.d.get(), a.d.get()}); });
    // One read of L and one write of the result by a plug-in, through the
    // host as diag_scale_sparse goes (creation, and the host's check of every
    // sparse output on return).
    copy.time([&] { callChecked(state, "output_floor", {L, copyFlag.get()}); });
    // The same two without the call: the plug-in's scaling pass, and a plain
    // copy, each into a newly created result.
    kernel.time([&] {
      mexhost::ArrayPtr T(mxCreateSparse(n, n, nzmax, mxREAL));
      pixgraph::diagScaleSparse(pixgraph::diagScaleBlocks(n, jc), 1, n, jc, ir, pr, nullptr, d, d,
                                mxGetJc(T.get()), mxGetIr(T.get()), mxGetPr(T.get()), nullptr);
      benchmark::ClobberMemory();
    });
    fresh.time([&] {
      mexhost::ArrayPtr T(mxCreateSparse(n, n, nzmax, mxREAL));
      readWriteOnce(pr, ir, a.entries, mxGetPr(T.get()), mxGetIr(T.get()));
      benchmark::ClobberMemory();
    });
    // The copy into memory already written, without the cost of new pages.
    warm.time([&] {
      readWriteOnce(pr, ir, a.entries, mxGetPr(kept.get()), mxGetIr(kept.get()));
      benchmark::ClobberMemory();
    });
  }
  state.counters["plugin_ms"] = plugin.ms();
  state.counters["copy_plugin_ms"] = copy.ms();
  state.counters["kernel_ms"] = kernel.ms();
  state.counters["copy_ms"] = fresh.ms();
  state.counters["copy_warm_ms"] = warm.ms();
  state.counters["per_copy_plugin"] = plugin.seconds / copy.seconds;  // target <= 1.3
  state.counters["kernel_per_copy"] = kernel.seconds / fresh.seconds;
  pixgraph_bench::reportRow("diag_scale_sparse(L, d, d), L of 321 x 481, radius 10", plugin.seconds,
                            "a plug-in copying L into its output", copy.seconds, 1 / 1.3);
  pixgraph_bench::reportRow("diag_scale_sparse kernel into a new result", kernel.seconds,
                            "one copy of L into a new result", fresh.seconds);
}
BENCHMARK(BM_DiagScaleSparse)->Unit(benchmark::kMillisecond)->Iterations(5);

// A: 20 constraint columns, each the indicator of a random 5 % of the pixels;
// R: the Cholesky factor of A'*A, upper triangular, as qr(A) gives it up to signs.
struct Constraints {
  mexhost::ArrayPtr A, R;
};

Constraints constraints(std::size_t n, int k) {
  std::vector<mwIndex> jc(1, 0), ir;
  std::vector<double> pr;
  std::vector<std::vector<double>> columns(static_cast<std::size_t>(k), std::vector<double>(n));
  for (int c = 0; c < k; ++c) {
    for (std::size_t i = 0; i < n; ++i)
      if (hashValue(i * 31 + static_cast<std::size_t>(c) * 1000003) < 0.05) {
        ir.push_back(static_cast<mwIndex>(i));
        pr.push_back(1.0);
        columns[static_cast<std::size_t>(c)][i] = 1.0;
      }
    jc.push_back(static_cast<mwIndex>(ir.size()));
  }
  // G = A'*A, then G = R'*R by Cholesky, column by column.
  const std::size_t kk = static_cast<std::size_t>(k);
  std::vector<double> G(kk * kk), U(kk * kk, 0.0);
  for (std::size_t i = 0; i < kk; ++i)
    for (std::size_t j = 0; j < kk; ++j) {
      double s = 0;
      for (std::size_t p = 0; p < n; ++p) s += columns[i][p] * columns[j][p];
      G[i + j * kk] = s;
    }
  for (std::size_t j = 0; j < kk; ++j) {
    for (std::size_t i = 0; i <= j; ++i) {
      double s = G[i + j * kk];
      for (std::size_t p = 0; p < i; ++p) s -= U[p + i * kk] * U[p + j * kk];
      U[i + j * kk] = i == j ? std::sqrt(s) : s / U[i + i * kk];
    }
  }
  std::vector<mwIndex> rjc(1, 0), rir;
  std::vector<double> rpr;
  for (std::size_t j = 0; j < kk; ++j) {
    for (std::size_t i = 0; i <= j; ++i) {
      rir.push_back(static_cast<mwIndex>(i));
      rpr.push_back(U[i + j * kk]);
    }
    rjc.push_back(static_cast<mwIndex>(rir.size()));
  }
  const auto rows = static_cast<mwSize>(n);
  return {mexhost::sparse(rows, k, jc, ir, pr), mexhost::sparse(k, k, rjc, rir, rpr)};
}

void BM_ProjectedSymProduct(benchmark::State &state) {
  const Affinity &a = affinity();
  const int k = 20;
  const Constraints c = constraints(a.n, k);
  const mxArray *A = c.A.get();
  const double *apr = mxGetPr(A);
  const mwIndex *air = mxGetIr(A), *ajc = mxGetJc(A);
  const auto n = static_cast<mwIndex>(a.n);
  std::vector<double> t(static_cast<std::size_t>(k)), u(a.n);
  const double *x = mxGetPr(a.x.get());
  Best projected, lower, products;
  for (auto _ : state) {
    projected.time([&] {
      callChecked(state, "projected_sym_product", {a.x.get(), a.L.get(), A, c.R.get()});
    });
    lower.time([&] { callChecked(state, "lower_sym_product", {a.x.get(), a.L.get()}); });
    products.time([&] {
      for (int twice = 0; twice < 2; ++twice) {
        pixgraph::CSR_VecMult_CAB_double(n, static_cast<mwIndex>(k), apr, air, ajc, x, t.data());
        pixgraph::CSC_VecMult_CaABC_double(n, static_cast<mwIndex>(k), -1.0, apr, air, ajc,
                                           t.data(), u.data());
      }
      benchmark::DoNotOptimize(u.data());
    });
  }
  state.counters["A_entries"] = static_cast<double>(mxGetJc(A)[k]);
  state.counters["plugin_ms"] = projected.ms();
  state.counters["lower_ms"] = lower.ms();
  state.counters["four_A_products_ms"] = products.ms();
  state.counters["per_lower_and_products"] =
      projected.seconds / (lower.seconds + products.seconds);  // target <= 1.3
  pixgraph_bench::reportRow("projected_sym_product, L of 321 x 481, radius 10, k = 20",
                            projected.seconds, "lower_sym_product + four products with A",
                            lower.seconds + products.seconds, 1 / 1.3);
}
BENCHMARK(BM_ProjectedSymProduct)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One block product's figures per column, as counters and report rows: the
// call on X (b columns) against the vector call on x and one read of M's
// values and row indices on as many threads as the calls take; inputs puts
// the other inputs around the first, and matrix names M in the row's text.
void blockProductRows(benchmark::State &state, const char *name,
                      const std::function<std::vector<const mxArray *>(const mxArray *)> &inputs,
                      const mxArray *M, std::size_t entries, const mxArray *x, const mxArray *X,
                      std::size_t b, const std::string &row, const std::string &matrix) {
  const int threads = pixgraph::parallel::environmentThreads();
  Best block, vector, read;
  for (auto _ : state) {
    read.time([&] {
      benchmark::DoNotOptimize(
          pixgraph_bench::readShared(mxGetPr(M), mxGetIr(M), entries, threads));
    });
    vector.time([&] { callChecked(state, name, inputs(x)); });
    block.time([&] { callChecked(state, name, inputs(X)); });
  }
  const double perColumn = block.seconds / static_cast<double>(b);
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["per_column_ms"] = 1e3 * perColumn;
  state.counters["vector_ms"] = vector.ms();
  state.counters["read_ms"] = read.ms();
  state.counters["vector_per_column"] = vector.seconds / perColumn;
  pixgraph_bench::reportRow(row, perColumn, std::string("the vector call ") + name, vector.seconds);
  pixgraph_bench::reportRow(row, perColumn,
                            "one read of " + matrix + "'s values and row indices on " +
                                std::to_string(threads) + " threads",
                            read.seconds);
}

// The block forms of both products, b columns in one call, per column:
// against the vector call and against one read of L's values and 32-bit row
// indices on as many threads as the calls take (the vector call's bound), on
// L above and, for projected_sym_product, the 20 constraints.
enum class Product { Lower, Projected };

void BM_BlockProducts(benchmark::State &state, Product product) {
  const Affinity &a = affinity();
  static const Constraints c = constraints(a.n, 20);
  const std::size_t b = static_cast<std::size_t>(state.range(0));
  const mexhost::ArrayPtr X = centredBlock(a.n, b, 4242);
  const mxArray *L = a.L.get();
  const bool lower = product == Product::Lower;
  const char *name = lower ? "lower_sym_product" : "projected_sym_product";
  auto inputs = [&](const mxArray *x) {
    return lower ? std::vector<const mxArray *>{x, L}
                 : std::vector<const mxArray *>{x, L, c.A.get(), c.R.get()};
  };
  const std::string row = std::string(lower ? "lower_sym_product(X, L)" : "projected_sym_product") +
                          ", n x " + std::to_string(b) +
                          " X, per column, L of 321 x 481, radius 10" + (lower ? "" : ", k = 20");
  blockProductRows(state, name, inputs, L, a.entries, a.x.get(), X.get(), b, row, "L");
}
// b = 1, 4, 8 and 16.
void blockSizes(benchmark::internal::Benchmark *b) {
  for (int columns : {1, 4, 8, 16}) b->Arg(columns);
  b->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
BENCHMARK_CAPTURE(BM_BlockProducts, lower_sym_product, Product::Lower)->Apply(blockSizes);
BENCHMARK_CAPTURE(BM_BlockProducts, projected_sym_product, Product::Projected)->Apply(blockSizes);

// S: the 8-connected lattice links of the 321 x 481 image and the far links
// of the segmentation example (long_range_pairs: every pixel joined to 12
// fixed offsets from 6 to 96 pixels away, up to 30 thousand rows), about 16
// entries a column in its lower triangle, diagonal included.
struct FarLinks {
  mexhost::ArrayPtr S, x;
  std::size_t n = 0, entries = 0;
};

const FarLinks &farLinks() {
  static const FarLinks f = [] {
    FarLinks g;
    const long nr = 321, nc = 481, inner = 6, outer = 96, count = 12;
    std::vector<long> dr, dc;
    const double pi = 3.14159265358979323846;
    for (long t = 0; t < count; ++t) {
      const double theta = std::fmod(static_cast<double>(t) * 2.399963229728653, pi) - pi / 2;
      const double rho = std::sqrt(static_cast<double>(inner * inner) +
                                   static_cast<double>(outer * outer - inner * inner) *
                                       (static_cast<double>(t) + 0.5) / count);
      long c = std::lround(rho * std::cos(theta)), r = std::lround(rho * std::sin(theta));
      if (c == 0 && r < 0) r = -r;
      if (c > 0 || r > 0) {
        dr.push_back(r);
        dc.push_back(c);
      }
    }
    // the lattice's forward neighbours beside the far offsets
    for (const auto &o : {std::make_pair(1L, 0L), std::make_pair(-1L, 1L), std::make_pair(0L, 1L),
                          std::make_pair(1L, 1L)}) {
      dr.push_back(o.first);
      dc.push_back(o.second);
    }
    g.n = static_cast<std::size_t>(nr * nc);
    std::vector<mwIndex> jc(1, 0), ir;
    std::vector<long> column;
    for (long c = 0; c < nc; ++c)
      for (long r = 0; r < nr; ++r) {
        column.assign(1, r + c * nr);
        for (std::size_t t = 0; t < dr.size(); ++t)
          if (r + dr[t] >= 0 && r + dr[t] < nr && c + dc[t] < nc)
            column.push_back(r + dr[t] + (c + dc[t]) * nr);
        std::sort(column.begin(), column.end());
        column.erase(std::unique(column.begin(), column.end()), column.end());
        for (long q : column) ir.push_back(static_cast<mwIndex>(q));
        jc.push_back(static_cast<mwIndex>(ir.size()));
      }
    g.entries = ir.size();
    std::vector<double> pr(g.entries), x(g.n);
    for (std::size_t k = 0; k < g.entries; ++k) pr[k] = hashValue(k + 99);
    for (std::size_t i = 0; i < g.n; ++i) x[i] = hashValue(i + 54321) - 0.5;
    const auto n = static_cast<mwSize>(g.n);
    g.S = mexhost::sparse(n, n, jc, ir, pr);
    g.x = mexhost::dense(n, 1, x);
    return g;
  }();
  return f;
}

// lower_sym_product's block form on S, b columns in one call, per column:
// against the vector call and one read of S's values and row indices on as
// many threads as the calls take.
void BM_FarLinkBlockProduct(benchmark::State &state) {
  const FarLinks &f = farLinks();
  const std::size_t b = static_cast<std::size_t>(state.range(0));
  const mexhost::ArrayPtr X = centredBlock(f.n, b, 777);
  const mxArray *S = f.S.get();
  blockProductRows(
      state, "lower_sym_product",
      [S](const mxArray *x) {
        return std::vector<const mxArray *>{x, S};
      },
      S, f.entries, f.x.get(), X.get(), b,
      "lower_sym_product(X, S), n x " + std::to_string(b) +
          " X, per column, S the lattice and far links of 321 x 481",
      "S");
}
BENCHMARK(BM_FarLinkBlockProduct)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// Each operator from its threaded build against its single-threaded build
// (build/host/serial), in turn, on L, x and d above and the 20 constraints;
// threads is the count the threaded build takes (OMP_NUM_THREADS or the CPUs).
// One benchmark per operator, so that none runs in the memory another has
// just left (the scaling returns a matrix as large as L).
enum class Operator { Lower, Projected, RowSums, Scale };

void BM_OperatorThreads(benchmark::State &state, Operator op) {
  const Affinity &a = affinity();
  const Constraints c = constraints(a.n, 20);
  const mxArray *L = a.L.get(), *x = a.x.get(), *d = a.d.get();
  pixgraph_bench::BuildTimes times;
  const char *names[] = {"lower_sym_product", "projected_sym_product, k = 20", "sym_row_sums",
                         "diag_scale_sparse"};
  const double targets[] = {2.5, 2.5, 2, 2};
  for (auto _ : state) {
    switch (op) {
      case Operator::Lower:
        times.run(state, "lower_sym_product", 1, {x, L});
        break;
      case Operator::Projected:
        times.run(state, "projected_sym_product", 1, {x, L, c.A.get(), c.R.get()});
        break;
      case Operator::RowSums:
        times.run(state, "sym_row_sums", 1, {L});
        break;
      case Operator::Scale:
        times.run(state, "diag_scale_sparse", 1, {L, d, d});
        break;
    }
  }
  const int threads = pixgraph::parallel::environmentThreads();
  state.counters["threads"] = threads;
  const int k = static_cast<int>(op);
  times.report(state, "call", std::string(names[k]) + ", L of 321 x 481, radius 10", threads,
               targets[k]);
}
// Targets: at least 2.5 for the products, 2 for the row sums and the scaling.
BENCHMARK_CAPTURE(BM_OperatorThreads, lower_sym_product, Operator::Lower)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OperatorThreads, projected_sym_product, Operator::Projected)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OperatorThreads, sym_row_sums, Operator::RowSums)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OperatorThreads, diag_scale_sparse, Operator::Scale)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The dense steps of a block eigensolver on 116352 x 36 blocks A and B and a
// 36 x 24 K: A'*B, A'*A, A*K, A(:, 1:24) = A*K in place and A*K added into
// B(:, 13:36), each from the threaded build against the single-threaded one;
// threads as above.
enum class Dense { Gram, GramSymmetric, Combine, CombineInPlace, CombineAdded };

void BM_BlockDense(benchmark::State &state, Dense op) {
  const std::size_t n = 116352, p = 36, r = 24;
  std::vector<double> k(p * r);
  // Rows shrink by about 0.6 at each call in place: no overflow, no subnormals.
  for (std::size_t e = 0; e < k.size(); ++e) k[e] = (hashValue(e + 17) - 0.5) / 3;
  const mexhost::ArrayPtr A = centredBlock(n, p, 11), B = centredBlock(n, p, 13),
                          K = mexhost::dense(p, r, k),
                          first = mexhost::scalar(static_cast<double>(p - r + 1));
  pixgraph_bench::BuildTimes times;
  for (auto _ : state) {
    switch (op) {
      case Dense::Gram:
        times.run(state, "block_gram", 1, {A.get(), B.get()});
        break;
      case Dense::GramSymmetric:
        times.run(state, "block_gram", 1, {A.get()});
        break;
      case Dense::Combine:
        times.run(state, "block_combine", 1, {A.get(), K.get()});
        break;
      case Dense::CombineInPlace:
        times.run(state, "block_combine", 0, {A.get(), K.get()});
        break;
      case Dense::CombineAdded:
        times.run(state, "block_combine", 0, {A.get(), K.get(), B.get(), first.get()});
        break;
    }
  }
  const char *rows[] = {"block_gram(A, B), A and B 116352 x 36", "block_gram(A), A 116352 x 36",
                        "block_combine(A, K), A 116352 x 36, K 36 x 24, with an output",
                        "block_combine(A, K), A 116352 x 36, K 36 x 24, in place",
                        "block_combine(A, K, T, 13), A and T 116352 x 36, K 36 x 24, added"};
  const int threads = pixgraph::parallel::environmentThreads();
  state.counters["threads"] = threads;
  times.report(state, "call", rows[static_cast<int>(op)], threads, 0);
}
BENCHMARK_CAPTURE(BM_BlockDense, block_gram_AB, Dense::Gram)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_BlockDense, block_gram_AA, Dense::GramSymmetric)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_BlockDense, block_combine, Dense::Combine)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_BlockDense, block_combine_in_place, Dense::CombineInPlace)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_BlockDense, block_combine_added, Dense::CombineAdded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
