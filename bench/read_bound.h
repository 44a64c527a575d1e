// One read of a sparse matrix's values and row indices, the memory-read
// bound of a product with it: on one thread, or shared among threads in
// fixed blocks of entries. Used by the own host's benchmarks and by the
// output_floor fixture in Octave.
#ifndef PIXGRAPH_BENCH_READ_BOUND_H
#define PIXGRAPH_BENCH_READ_BOUND_H

#include <cstddef>
#include <cstdint>

#include "compiler.h"
#include "parallel/parallel.h"

namespace pixgraph_bench {

// Four sums of each, so that the loop waits on memory only.
template <class Index>
PIXGRAPH_NOINLINE double readOnce(const double *pr, const Index *ir, std::size_t count) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::int64_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    s0 += pr[k];
    s1 += pr[k + 1];
    s2 += pr[k + 2];
    s3 += pr[k + 3];
    t0 += static_cast<std::int64_t>(ir[k]);
    t1 += static_cast<std::int64_t>(ir[k + 1]);
    t2 += static_cast<std::int64_t>(ir[k + 2]);
    t3 += static_cast<std::int64_t>(ir[k + 3]);
  }
  for (; k < count; ++k) {
    s0 += pr[k];
    t0 += static_cast<std::int64_t>(ir[k]);
  }
  return s0 + s1 + s2 + s3 + static_cast<double>(t0 + t1 + t2 + t3);
}

// readOnce shared among threads threads, in 64 blocks of entries.
template <class Index>
double readShared(const double *pr, const Index *ir, std::size_t count, int threads) {
  constexpr int kBlocks = 64;
  double sums[kBlocks];
  pixgraph::parallel::runBlocks(kBlocks, threads, [&](int b) {
    const std::size_t lo = count / kBlocks * b + count % kBlocks * b / kBlocks;
    const std::size_t hi = count / kBlocks * (b + 1) + count % kBlocks * (b + 1) / kBlocks;
    sums[b] = readOnce(pr + lo, ir + lo, hi - lo);
  });
  double s = 0;
  for (double v : sums) s += v;
  return s;
}

}  // namespace pixgraph_bench

#endif
