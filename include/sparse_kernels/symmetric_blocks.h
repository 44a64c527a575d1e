// The symmetric product and row sums from one stored triangle, shared among
// threads. Every entry sends to its own row and to its mirror, so rows are
// written from many columns; the columns are therefore cut into fixed blocks,
// each writing its own part of a work buffer over the rows its entries reach,
// and a row's result is the sum of the parts that reach it, in block order.
// The blocks depend on the matrix alone, so every thread count gives the same
// bits. The caller allocates the work buffer, whose parts the blocks clear;
// nothing here calls the host or allocates.
#ifndef PIXGRAPH_SPARSE_KERNELS_SYMMETRIC_BLOCKS_H
#define PIXGRAPH_SPARSE_KERNELS_SYMMETRIC_BLOCKS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "parallel/parallel.h"
#include "sparse_kernels/index.h"
#include "sparse_kernels/symmetric_products.h"

namespace pixgraph {

constexpr parallel::Grain kSymmetricGrain = parallel::kStreamingGrain;

struct SymmetricBlocks {
  static constexpr int kMaxBlocks = 64;
  int count = 1;
  std::uint64_t work = 0;               // entries plus columns
  std::size_t columns[kMaxBlocks + 1];  // block b: columns columns[b] .. columns[b+1]-1
  std::size_t rowFirst[kMaxBlocks];     // ... writing rows rowFirst[b] .. rowEnd[b]-1
  std::size_t rowEnd[kMaxBlocks];
  std::size_t offset[kMaxBlocks + 1];  // ... at work[offset[b]] onward

  // Doubles of work buffer: none for one block, which writes the result itself.
  std::size_t workLength() const { return count > 1 ? offset[count] : 0; }
};

// The work of columns 0 .. n-1 (entries plus columns) and the blocks they are
// first cut into, a power of two; the plan may halve the count. A gateway
// asks the threads for these before it makes the plan.
struct SymmetricSize {
  std::uint64_t work;
  int count;
};

template <class Index>
SymmetricSize symmetricSize(SizeOf<Index> n, const Index *Jc) {
  const std::uint64_t work = parallel::entryWork(Jc, static_cast<std::size_t>(n));
  int count = 1;
  while (2 * count <=
         std::min(parallel::blockCount(work, kSymmetricGrain), SymmetricBlocks::kMaxBlocks))
    count *= 2;
  return {work, count};
}

// The blocks of columns 0 .. n-1 of the host's arrays (rows ascending in each
// column, all below n). With belowOnly the entries above the diagonal are
// never written from (the row sums skip them), so a block writes no row
// before its first column. The count is a power of two, halved while the
// parts would hold more than 2n + entries/4 doubles (a pattern far from a
// band), so the buffer costs at most a fraction of one read of the matrix.
// The rows each block reaches are found on up to threads threads (a read of
// the first and last entry of every column); the plan does not depend on
// threads.
template <class Index>
SymmetricBlocks planSymmetricBlocks(SizeOf<Index> n, const Index *Ir, const Index *Jc,
                                    bool belowOnly, int threads = 1) {
  SymmetricBlocks plan{};
  const std::size_t columns = static_cast<std::size_t>(n);
  const SymmetricSize size = symmetricSize<Index>(n, Jc);
  plan.work = size.work;
  const std::uint64_t entries = plan.work - columns;
  const int count = size.count;
  plan.count = count;
  plan.columns[0] = 0;
  plan.columns[count] = columns;
  plan.offset[0] = 0;
  plan.offset[1] = columns;
  if (count == 1) return plan;

  const parallel::Blocks even = parallel::blocksByEntries(Jc, columns, count);
  for (int b = 0; b <= count; ++b) plan.columns[b] = even.bounds[b];
  parallel::runBlocks(count, threads, [&](int b) {
    std::size_t first = plan.columns[b], end = plan.columns[b + 1];
    for (std::size_t c = plan.columns[b]; c < plan.columns[b + 1]; ++c) {
      if (Jc[c + 1] <= Jc[c]) continue;
      if (!belowOnly) first = std::min(first, static_cast<std::size_t>(Ir[Jc[c]]));
      end = std::max(end, static_cast<std::size_t>(Ir[Jc[c + 1] - 1]) + 1);
    }
    plan.rowFirst[b] = first;
    plan.rowEnd[b] = end;
  });
  const auto partLength = [&plan] {
    std::size_t length = 0;
    for (int b = 0; b < plan.count; ++b) length += plan.rowEnd[b] - plan.rowFirst[b];
    return length;
  };
  const std::uint64_t budget = 2 * static_cast<std::uint64_t>(columns) + entries / 4;
  while (plan.count > 1 && partLength() > budget) {
    plan.count /= 2;
    for (int b = 0; b < plan.count; ++b) {
      plan.columns[b] = plan.columns[2 * b];
      plan.rowFirst[b] = std::min(plan.rowFirst[2 * b], plan.rowFirst[2 * b + 1]);
      plan.rowEnd[b] = std::max(plan.rowEnd[2 * b], plan.rowEnd[2 * b + 1]);
    }
    plan.columns[plan.count] = columns;
  }
  for (int b = 0; b < plan.count; ++b)
    plan.offset[b + 1] = plan.offset[b] + (plan.rowEnd[b] - plan.rowFirst[b]);
  return plan;
}

namespace sparse_detail {

// y over the rows of block t, from the parts of every block that reaches
// them, in block order, each part once its block has been written.
inline void sumBlockParts(const SymmetricBlocks &plan, const parallel::BlockFlags &written, int t,
                          const double *work, double *__restrict y) {
  const std::size_t first = plan.columns[t], end = plan.columns[t + 1];
  for (std::size_t r = first; r < end; ++r) y[r] = 0.0;
  for (int b = 0; b < plan.count; ++b) {
    const std::size_t lo = std::max(first, plan.rowFirst[b]);
    const std::size_t hi = std::min(end, plan.rowEnd[b]);
    if (lo >= hi) continue;
    written.waitFor(b);
    const double *part = work + plan.offset[b];
    for (std::size_t r = lo; r < hi; ++r) y[r] += part[r - plan.rowFirst[b]];
  }
}

// Runs columnPass(b, part) for every block, part being its zeroed piece of
// work (rows from rowFirst[b] on), then sums the parts into y. Each block
// writes its zeros itself before it adds: where the buffer's pages are new,
// a first write maps each page once, where a first read (part[r] += ...)
// would map the shared zero page and then copy it on the write, twice the
// page faults, which the threads of a call take in turn on the kernel's
// page-table lock.
template <class ColumnPass>
void runSymmetricBlocks(const SymmetricBlocks &plan, int threads, double *work, double *y,
                        ColumnPass &&columnPass) {
  parallel::BlockFlags written;
  parallel::runBlocks(2 * plan.count, threads, [&](int task) {
    if (task < plan.count) {
      double *part = work + plan.offset[task];
      std::fill(part, part + (plan.offset[task + 1] - plan.offset[task]), 0.0);
      columnPass(task, part);
      written.raise(task);
    } else {
      sumBlockParts(plan, written, task - plan.count, work, y);
    }
  });
}

}  // namespace sparse_detail

// y = (L + L' - D)*x as CSRsymm_VecMult_CAB_double_tril computes it, over the
// blocks of plan (planSymmetricBlocks(n, Ir, Jc, false)) on up to threads
// threads; work holds plan.workLength() doubles. One block is that kernel
// itself; more differ from it by rounding only.
template <class Index>
void CSRsymm_VecMult_CAB_double_tril_blocks(const SymmetricBlocks &plan, int threads,
                                            SizeOf<Index> n, const double *Pr, const Index *Ir,
                                            const Index *Jc, const double *x, double *work,
                                            double *__restrict y) {
  if (plan.count <= 1) {
    CSRsymm_VecMult_CAB_double_tril<Index>(n, Pr, Ir, Jc, x, y);
    return;
  }
  sparse_detail::runSymmetricBlocks(plan, threads, work, y, [&](int b, double *part) {
    sparse_detail::trilColumns<Index>(static_cast<Index>(plan.columns[b]),
                                      static_cast<Index>(plan.columns[b + 1]),
                                      static_cast<Index>(plan.rowFirst[b]), Pr, Ir, Jc, x, part);
  });
}

}  // namespace pixgraph

#endif
