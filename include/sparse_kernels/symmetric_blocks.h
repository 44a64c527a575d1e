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
#include <type_traits>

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
  // Doubles of work buffer of the product into floats, which sums in double
  // what it rounds once: for one block, the n sums that the double product
  // makes in its result.
  std::size_t singleWorkLength() const { return count > 1 ? offset[count] : columns[count]; }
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

// Columns 0 .. width-1 of Y (column-major, n = plan.columns[plan.count]
// rows) over the rows of block t, from the parts of every block that reaches
// them, in block order, each part once ready(b) has returned; part b, at
// work + plan.offset[b] * ld, holds the columns of a row side by side, ld
// values a row.
template <class Ready>
void sumBlockParts(const SymmetricBlocks &plan, int t, const double *work, std::size_t ld,
                   std::size_t width, double *__restrict Y, Ready &&ready) {
  const std::size_t n = plan.columns[plan.count];
  const std::size_t first = plan.columns[t], end = plan.columns[t + 1];
  for (std::size_t j = 0; j < width; ++j)
    for (std::size_t r = first; r < end; ++r) Y[r + j * n] = 0.0;
  for (int b = 0; b < plan.count; ++b) {
    const std::size_t lo = std::max(first, plan.rowFirst[b]);
    const std::size_t hi = std::min(end, plan.rowEnd[b]);
    if (lo >= hi) continue;
    ready(b);
    const double *part = work + plan.offset[b] * ld;
    for (std::size_t r = lo; r < hi; ++r) {
      const double *row = part + (r - plan.rowFirst[b]) * ld;
      for (std::size_t j = 0; j < width; ++j) Y[r + j * n] += row[j];
    }
  }
}

// sumBlockParts into floats: each value summed in double over the parts in
// block order from 0, as into doubles, and rounded once when it is stored.
// The sums of a few hundred values at a time wait on the stack, every part
// that reaches them added in turn.
template <class Ready>
void sumBlockParts(const SymmetricBlocks &plan, int t, const double *work, std::size_t ld,
                   std::size_t width, float *__restrict Y, Ready &&ready) {
  constexpr std::size_t kSums = 512;
  const std::size_t n = plan.columns[plan.count];
  const std::size_t first = plan.columns[t], end = plan.columns[t + 1];
  double sums[kSums];
  for (std::size_t j0 = 0; j0 < width; j0 += kSums) {
    const std::size_t w = std::min(kSums, width - j0), rows = kSums / w;
    for (std::size_t r0 = first; r0 < end; r0 += rows) {
      const std::size_t r1 = std::min(end, r0 + rows);
      std::fill(sums, sums + (r1 - r0) * w, 0.0);
      for (int b = 0; b < plan.count; ++b) {
        const std::size_t lo = std::max(r0, plan.rowFirst[b]);
        const std::size_t hi = std::min(r1, plan.rowEnd[b]);
        if (lo >= hi) continue;
        ready(b);
        const double *part = work + plan.offset[b] * ld + j0;
        for (std::size_t r = lo; r < hi; ++r) {
          const double *row = part + (r - plan.rowFirst[b]) * ld;
          double *sum = sums + (r - r0) * w;
          for (std::size_t j = 0; j < w; ++j) sum[j] += row[j];
        }
      }
      for (std::size_t j = 0; j < w; ++j)
        for (std::size_t r = r0; r < r1; ++r)
          Y[r + (j0 + j) * n] = static_cast<float>(sums[(r - r0) * w + j]);
    }
  }
}

// Runs columnPass(b, part) for every block, part being its zeroed piece of
// work (rows from rowFirst[b] on), then sums the parts into y (doubles or
// floats, sumBlockParts). Each block writes its zeros itself before it
// adds: where the buffer's pages are new, a first write maps each page
// once, where a first read (part[r] += ...) would map the shared zero page
// and then copy it on the write, twice the page faults, which the threads
// of a call take in turn on the kernel's page-table lock.
template <class ColumnPass, class Y>
void runSymmetricBlocks(const SymmetricBlocks &plan, int threads, double *work, Y *y,
                        ColumnPass &&columnPass) {
  parallel::BlockFlags written;
  parallel::runBlocks(2 * plan.count, threads, [&](int task) {
    if (task < plan.count) {
      double *part = work + plan.offset[task];
      std::fill(part, part + (plan.offset[task + 1] - plan.offset[task]), 0.0);
      columnPass(task, part);
      written.raise(task);
    } else {
      sumBlockParts(plan, task - plan.count, work, 1, 1, y,
                    [&written](int b) { written.waitFor(b); });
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

// y = (L + L' - D)*x for float x and y: the bits of
// CSRsymm_VecMult_CAB_double_tril_blocks on the doubles x holds, each value
// rounded once to float where it is stored; work holds
// plan.singleWorkLength() doubles, the sums of one block too.
template <class Index>
void CSRsymm_VecMult_CAB_single_tril_blocks(const SymmetricBlocks &plan, int threads,
                                            SizeOf<Index> n, const double *Pr, const Index *Ir,
                                            const Index *Jc, const float *x, double *work,
                                            float *__restrict y) {
  if (plan.count <= 1) {
    const std::size_t rows = static_cast<std::size_t>(n);
    std::fill(work, work + rows, 0.0);
    sparse_detail::trilColumns<Index>(0, n, 0, Pr, Ir, Jc, x, work);
    for (std::size_t i = 0; i < rows; ++i) y[i] = static_cast<float>(work[i]);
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

// The block product takes its columns in one of two ways. By rows: X is
// read by rows into work, and the columns go a group at a time, every group
// through all the blocks before the next, each block's part holding a row's
// columns side by side, so that one read of the matrix serves a group. By
// columns: every column is the vector product of the plan, made on one
// thread, the columns shared among threads; that reads the matrix once a
// column, but passes over x and the parts only as the vector product does,
// and a plan of few blocks still finds work for every thread. The product
// goes by columns for one block, and for a matrix of at most kFewEntries
// entries a row with as many columns as blocks or more: on the sample's
// lattice links (2 entries a row, 4 blocks) 12 columns took 1.3 ms by
// columns against 2.8 ms by rows, on an empty matrix of 154401 rows (2
// blocks) 1.2 against 4.9 ms.
constexpr std::uint64_t kFewEntries = 4;

// By rows, the work buffer holds x and one group's parts (the plan's work
// length times the group's width): at most kGroupParts doubles of parts, or
// four columns, the kernel's widest step, where four already pass that. A
// banded matrix, whose parts are some two rows a row, takes a dozen columns
// in one pass; far links, which stretch every block's part over many rows,
// take fewer at a time and read the matrix once a group. On the sample's far
// links (parts of 3.7 rows a row) a dozen columns in one pass took a 53 MB
// buffer, which the C library maps afresh at every call beyond 32 MiB, and
// its page faults cost twice the product; in groups of four it takes 25 MB.
// More than kMaxGroups groups widen the groups. By columns, the columns'
// copies and parts together stay within kGroupParts as well, or one
// column's where that passes it.
constexpr std::size_t kGroupParts = std::size_t(3) << 20;
constexpr std::size_t kMaxGroups = std::size_t(1) << 16;

// Whether the block product of columns columns goes by columns (for an
// explicit width, 0: the plan's choice; any other width goes by rows where
// the plan has more than one block).
inline bool productByColumns(const SymmetricBlocks &plan, std::size_t columns,
                             std::size_t width = 0) {
  if (plan.count <= 1) return true;
  if (width != 0) return false;
  const std::uint64_t n = plan.columns[plan.count];
  return plan.work - n <= kFewEntries * n && columns >= static_cast<std::size_t>(plan.count);
}

// The width of the groups by rows (the last may be narrower) for an explicit
// width (0: the one the plan's parts give), at least one and at most columns.
inline std::size_t groupWidth(const SymmetricBlocks &plan, std::size_t columns,
                              std::size_t width = 0) {
  if (width == 0) {
    const std::size_t parts = plan.workLength();
    width = parts == 0 || saturatingProduct(parts, columns) <= kGroupParts
                ? columns
                : std::max<std::size_t>(4, kGroupParts / parts / 4 * 4);
  }
  width = std::max(width, columns / kMaxGroups + (columns % kMaxGroups != 0));
  return std::max<std::size_t>(1, std::min(width, columns));
}

// The columns of a product by columns cut into blocks, each column a pass
// over the matrix's work, each block of columns with its own parts and copy
// of a column (the plan's work length + n doubles).
inline parallel::Blocks columnBlocks(const SymmetricBlocks &plan, std::size_t columns) {
  const std::uint64_t work =
      columns != 0 && plan.work > UINT64_MAX / columns ? UINT64_MAX : plan.work * columns;
  parallel::Blocks blocks = parallel::blocksEvenly(columns, work, kSymmetricGrain);
  const std::size_t each = plan.columns[plan.count] + plan.workLength();
  const std::size_t most = std::max<std::size_t>(1, kGroupParts / std::max<std::size_t>(each, 1));
  if (static_cast<std::size_t>(blocks.count) > most) {
    blocks.count = static_cast<int>(most);
    for (int b = 0; b <= blocks.count; ++b)
      blocks.bounds[b] =
          static_cast<std::size_t>(static_cast<unsigned long long>(columns) *
                                   static_cast<unsigned>(b) / static_cast<unsigned>(blocks.count));
  }
  return blocks;
}

// Doubles of work buffer for the block product of columns columns (width as
// for productByColumns): by columns, parts and a copy of a column for every
// block of columns; by rows, x by rows, a group after another, then one
// group's parts by rows, the group's width values a row. SIZE_MAX when that
// does not fit.
inline std::size_t blockWorkLength(const SymmetricBlocks &plan, std::size_t n, std::size_t columns,
                                   std::size_t width = 0) {
  if (productByColumns(plan, columns, width)) {
    const std::size_t each = plan.workLength() > SIZE_MAX - n ? SIZE_MAX : n + plan.workLength();
    return saturatingProduct(each, static_cast<std::size_t>(columnBlocks(plan, columns).count));
  }
  const std::size_t x = saturatingProduct(n, columns);
  const std::size_t parts = saturatingProduct(plan.workLength(), groupWidth(plan, columns, width));
  return parts > SIZE_MAX - x ? SIZE_MAX : x + parts;
}

// Doubles that hold count floats, the last half unused for an odd count.
inline std::size_t doublesOfFloats(std::size_t count) { return count / 2 + count % 2; }

// blockWorkLength for the product of float columns: the same parts, and
// floats for the copies of X (by rows) or of a column (by columns) beside
// them, which each block by columns follows with the sums of one block
// (SymmetricBlocks::singleWorkLength).
inline std::size_t blockWorkLengthSingle(const SymmetricBlocks &plan, std::size_t n,
                                         std::size_t columns, std::size_t width = 0) {
  const auto sum = [](std::size_t a, std::size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; };
  if (productByColumns(plan, columns, width)) {
    const std::size_t blocks = static_cast<std::size_t>(columnBlocks(plan, columns).count);
    return sum(saturatingProduct(plan.singleWorkLength(), blocks),
               doublesOfFloats(saturatingProduct(n, blocks)));
  }
  return sum(doublesOfFloats(saturatingProduct(n, columns)),
             saturatingProduct(plan.workLength(), groupWidth(plan, columns, width)));
}

// The work of the block product of columns columns (a pass over the
// matrix's work for each) and the blocks it is shared in: columnBlocks by
// columns, the plan's blocks for every group by rows. A gateway asks the
// threads for these once it has the plan.
inline SymmetricSize blockProductSize(const SymmetricBlocks &plan, std::size_t columns,
                                      std::size_t width = 0) {
  const parallel::Blocks byColumns = columnBlocks(plan, columns);
  if (productByColumns(plan, columns, width)) return {byColumns.work, byColumns.count};
  const std::size_t w = groupWidth(plan, columns, width);
  const std::size_t groups = columns / w + (columns % w != 0);
  const std::size_t blocks = groups * static_cast<std::size_t>(plan.count);
  return {byColumns.work, static_cast<int>(std::min<std::size_t>(blocks, parallel::kMaxThreads))};
}

namespace sparse_detail {

// The block products below (CSRsymm_MatMult_CAB_double_tril_blocks and
// its float form) for X and Y of Value: the copy of X by rows, or of a
// column, in work holds Values, the parts beside it doubles.
template <class Index, class Value>
void blockProduct(const SymmetricBlocks &plan, int threads, SizeOf<Index> n, std::size_t columns,
                  const double *Pr, const Index *Ir, const Index *Jc, const Value *X, double *work,
                  Value *Y, std::size_t width) {
  constexpr bool single = std::is_same<Value, float>::value;
  const auto doublesOf = [](std::size_t values) {
    return single ? doublesOfFloats(values) : values;
  };
  const std::size_t rows = static_cast<std::size_t>(n);
  if (productByColumns(plan, columns, width)) {
    const parallel::Blocks byColumns = columnBlocks(plan, columns);
    // every block's parts, then every block's copy, touched only for Y = X
    const std::size_t partLength = single ? plan.singleWorkLength() : plan.workLength();
    Value *const copies =
        reinterpret_cast<Value *>(work + static_cast<std::size_t>(byColumns.count) * partLength);
    parallel::runBlocks(byColumns.count, threads, [&](int b) {
      double *const parts = work + static_cast<std::size_t>(b) * partLength;
      Value *const copy = copies + static_cast<std::size_t>(b) * rows;
      for (std::size_t j = byColumns.bounds[b]; j < byColumns.bounds[b + 1]; ++j) {
        const Value *x = X + j * rows;
        if (X == Y) {
          std::copy(x, x + rows, copy);
          x = copy;
        }
        if constexpr (single) {
          CSRsymm_VecMult_CAB_single_tril_blocks<Index>(plan, 1, n, Pr, Ir, Jc, x, parts,
                                                        Y + j * rows);
        } else {
          CSRsymm_VecMult_CAB_double_tril_blocks<Index>(plan, 1, n, Pr, Ir, Jc, x, parts,
                                                        Y + j * rows);
        }
      }
    });
    return;
  }
  width = groupWidth(plan, columns, width);
  const std::size_t groups = columns / width + (columns % width != 0);
  const int count = plan.count;
  Value *const x = reinterpret_cast<Value *>(work);
  double *const parts = work + doublesOf(rows * columns);
  const parallel::Blocks copies =
      parallel::blocksEvenly(rows, static_cast<std::uint64_t>(rows) * columns, kSymmetricGrain);
  const int perGroup = 2 * count;
  parallel::BlockFlags copied;
  parallel::PassCounts written, summed;
  const auto groupColumns = [&](std::size_t g) { return std::min(width, columns - g * width); };
  const auto overlaps = [](std::size_t lo, std::size_t hi, std::size_t first, std::size_t end) {
    return first < hi && end > lo;
  };
  const int tasks = copies.count + static_cast<int>(groups) * perGroup;
  parallel::runBlocks(tasks, threads, [&](int task) {
    if (task < copies.count) {
      // each group's columns by rows, the groups one after another
      for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t first = g * width, w = groupColumns(g);
        Value *const xg = x + rows * first;
        for (std::size_t r = copies.bounds[task]; r < copies.bounds[task + 1]; ++r)
          for (std::size_t j = 0; j < w; ++j) xg[r * w + j] = X[r + (first + j) * rows];
      }
      copied.raise(task);
      return;
    }
    const int g = (task - copies.count) / perGroup, t = (task - copies.count) % perGroup;
    const std::size_t first = static_cast<std::size_t>(g) * width;
    const std::size_t w = groupColumns(static_cast<std::size_t>(g));
    if (t < count) {
      const std::size_t lo = plan.rowFirst[t], hi = plan.rowEnd[t];
      for (int c = 0; c < copies.count; ++c)
        if (overlaps(lo, hi, copies.bounds[c], copies.bounds[c + 1])) copied.waitFor(c);
      // the previous group's sums over these rows have read this part (and
      // the block's own pass of that group is done, so its count only grows)
      if (g > 0) {
        written.waitFor(t, g);
        for (int s = 0; s < count; ++s)
          if (overlaps(lo, hi, plan.columns[s], plan.columns[s + 1])) summed.waitFor(s, g);
      }
      double *const part = parts + plan.offset[t] * width;
      std::fill(part, part + (plan.offset[t + 1] - plan.offset[t]) * width, 0.0);
      trilColumnsByRows<Index>(static_cast<Index>(plan.columns[t]),
                               static_cast<Index>(plan.columns[t + 1]), static_cast<Index>(lo), Pr,
                               Ir, Jc, x + rows * first, w, part, width, w);
      written.raise(t, g + 1);
    } else {
      // X over these rows has been read before Y is written there
      const int s = t - count;
      for (int c = 0; c < copies.count; ++c)
        if (overlaps(plan.columns[s], plan.columns[s + 1], copies.bounds[c], copies.bounds[c + 1]))
          copied.waitFor(c);
      sumBlockParts(plan, s, parts, width, w, Y + rows * first,
                    [&](int b) { written.waitFor(b, g + 1); });
      summed.raise(s, g + 1);
    }
  });
}

}  // namespace sparse_detail

// Y = (L + L' - D)*X for the columns columns of X (column-major, n rows),
// column j the bits of CSRsymm_VecMult_CAB_double_tril_blocks on X(:, j)
// with the same plan, whatever columns, width and threads are; by columns
// or by rows as productByColumns says for width, by rows in groups of
// groupWidth(plan, columns, width) columns. work holds blockWorkLength(plan,
// n, columns, width) doubles.
//
// By columns, each column is that vector product on one thread. By rows,
// the copy of X by rows, the blocks and the sums of every group run in one
// run of the threads: a block's part holds a row's columns side by side,
// the group's width values a row, so that an entry's reads and writes reach
// one or two cache lines, not 2 b of them; the groups share one set of parts,
// so that a block of the next group waits for the sums of this one over its
// rows before it clears its part. X is read before Y is written over the
// same rows (into work by rows, or by columns into the copy of its column),
// so Y may be X.
template <class Index>
void CSRsymm_MatMult_CAB_double_tril_blocks(const SymmetricBlocks &plan, int threads,
                                            SizeOf<Index> n, std::size_t columns, const double *Pr,
                                            const Index *Ir, const Index *Jc, const double *X,
                                            double *work, double *Y, std::size_t width = 0) {
  sparse_detail::blockProduct<Index, double>(plan, threads, n, columns, Pr, Ir, Jc, X, work, Y,
                                             width);
}

// The same product of float columns: column j the bits of
// CSRsymm_VecMult_CAB_single_tril_blocks on X(:, j), that is of the double
// product on the doubles X holds, each value rounded once to float where it
// is stored in Y; work holds blockWorkLengthSingle(plan, n, columns, width)
// doubles. Y may be X.
template <class Index>
void CSRsymm_MatMult_CAB_single_tril_blocks(const SymmetricBlocks &plan, int threads,
                                            SizeOf<Index> n, std::size_t columns, const double *Pr,
                                            const Index *Ir, const Index *Jc, const float *X,
                                            double *work, float *Y, std::size_t width = 0) {
  sparse_detail::blockProduct<Index, float>(plan, threads, n, columns, Pr, Ir, Jc, X, work, Y,
                                            width);
}

}  // namespace pixgraph

#endif
