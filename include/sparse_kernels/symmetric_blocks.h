// The symmetric product, of one vector or of a block of them, and the row
// sums from one stored triangle, shared among threads. Every entry sends to
// its own row and to its mirror, so rows are written from many columns; the
// columns are therefore cut into fixed blocks, each writing its own part of a
// work buffer over the rows its entries reach, and a row's result is the sum
// of the parts that reach it, in block order. The blocks depend on the matrix
// alone, so every thread count gives the same bits, and a block of vectors
// gives each vector the bits it gets alone. The caller allocates the work
// buffer, whose parts the blocks clear; nothing here calls the host or
// allocates.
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

// Y (column-major, n = plan.columns[plan.count] rows) over the rows of block
// t, each of its columns from the parts of every block that reaches them, in
// block order, each part once its block has been written; the parts hold the
// columns of a row side by side.
inline void sumBlockParts(const SymmetricBlocks &plan, const parallel::BlockFlags &written, int t,
                          const double *work, std::size_t columns, double *__restrict Y) {
  const std::size_t n = plan.columns[plan.count];
  const std::size_t first = plan.columns[t], end = plan.columns[t + 1];
  for (std::size_t j = 0; j < columns; ++j)
    for (std::size_t r = first; r < end; ++r) Y[r + j * n] = 0.0;
  for (int b = 0; b < plan.count; ++b) {
    const std::size_t lo = std::max(first, plan.rowFirst[b]);
    const std::size_t hi = std::min(end, plan.rowEnd[b]);
    if (lo >= hi) continue;
    written.waitFor(b);
    const double *part = work + plan.offset[b] * columns;
    for (std::size_t r = lo; r < hi; ++r) {
      const double *row = part + (r - plan.rowFirst[b]) * columns;
      for (std::size_t j = 0; j < columns; ++j) Y[r + j * n] += row[j];
    }
  }
}

// Runs columnPass(b, part) for every block, part being its zeroed piece of
// work (rows from rowFirst[b] on, columns values a row), then sums the parts
// into Y. Each block writes its zeros itself before it adds: where the
// buffer's pages are new, a first write maps each page once, where a first
// read (part[r] += ...) would map the shared zero page and then copy it on
// the write, twice the page faults, which the threads of a call take in turn
// on the kernel's page-table lock.
template <class ColumnPass>
void runSymmetricBlocks(const SymmetricBlocks &plan, int threads, double *work, std::size_t columns,
                        double *Y, ColumnPass &&columnPass) {
  parallel::BlockFlags written;
  parallel::runBlocks(2 * plan.count, threads, [&](int task) {
    if (task < plan.count) {
      double *part = work + plan.offset[task] * columns;
      std::fill(part, part + (plan.offset[task + 1] - plan.offset[task]) * columns, 0.0);
      columnPass(task, part);
      written.raise(task);
    } else {
      sumBlockParts(plan, written, task - plan.count, work, columns, Y);
    }
  });
}

// The same for one vector y.
template <class ColumnPass>
void runSymmetricBlocks(const SymmetricBlocks &plan, int threads, double *work, double *y,
                        ColumnPass &&columnPass) {
  runSymmetricBlocks(plan, threads, work, 1, y, columnPass);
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

// The columns of x a product takes: an n x b matrix (two dimensions) with
// b > 1 is b vectors, each multiplied as the vector call would; anything
// else is one vector, read flat. For n <= 1 a row is that one vector.
inline std::size_t productColumns(std::size_t n, std::size_t dimensions, std::size_t rows,
                                  std::size_t cols) {
  return n > 1 && dimensions == 2 && rows == n && cols > 1 ? cols : 1;
}

// a * b, or SIZE_MAX, which no allocation gives, when that does not fit: a
// buffer length of b vectors that cannot exist ends in an out-of-memory error.
inline std::size_t saturatingProduct(std::size_t a, std::size_t b) {
  return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

// Doubles of work buffer for the block product of columns columns:
// x by rows, then the blocks' parts by rows (for one block, the result by
// rows); SIZE_MAX when that does not fit.
inline std::size_t blockWorkLength(const SymmetricBlocks &plan, std::size_t n,
                                   std::size_t columns) {
  const std::size_t parts = plan.count > 1 ? plan.workLength() : n;
  return parts > SIZE_MAX - n ? SIZE_MAX : saturatingProduct(n + parts, columns);
}

// Y = (L + L' - D)*X for the columns columns of X (column-major, n rows),
// column j the bits of CSRsymm_VecMult_CAB_double_tril_blocks on X(:, j)
// with the same plan, whatever columns and threads are. work holds
// blockWorkLength(plan, n, columns) doubles: the product reads X and writes
// its parts by rows, so that the columns of a row lie side by side and an
// entry's reads and writes reach one or two cache lines, not 2 b of them.
// X is read only into work, before anything is written to Y, so Y may be X.
template <class Index>
void CSRsymm_MatMult_CAB_double_tril_blocks(const SymmetricBlocks &plan, int threads,
                                            SizeOf<Index> n, std::size_t columns, const double *Pr,
                                            const Index *Ir, const Index *Jc, const double *X,
                                            double *work, double *Y) {
  const std::size_t rows = static_cast<std::size_t>(n);
  double *const x = work, *const parts = work + rows * columns;
  const parallel::Blocks copies =
      parallel::blocksEvenly(rows, static_cast<std::uint64_t>(rows) * columns, kSymmetricGrain);
  parallel::runBlocks(copies.count, threads, [&](int b) {
    for (std::size_t r = copies.bounds[b]; r < copies.bounds[b + 1]; ++r)
      for (std::size_t j = 0; j < columns; ++j) x[r * columns + j] = X[r + j * rows];
  });
  if (plan.count <= 1) {
    std::fill(parts, parts + rows * columns, 0.0);
    sparse_detail::trilColumnsByRows<Index>(0, n, 0, Pr, Ir, Jc, x, parts, columns, columns);
    for (std::size_t j = 0; j < columns; ++j)
      for (std::size_t r = 0; r < rows; ++r) Y[r + j * rows] = parts[r * columns + j];
    return;
  }
  sparse_detail::runSymmetricBlocks(plan, threads, parts, columns, Y, [&](int b, double *part) {
    sparse_detail::trilColumnsByRows<Index>(
        static_cast<Index>(plan.columns[b]), static_cast<Index>(plan.columns[b + 1]),
        static_cast<Index>(plan.rowFirst[b]), Pr, Ir, Jc, x, part, columns, columns);
  });
}

}  // namespace pixgraph

#endif
