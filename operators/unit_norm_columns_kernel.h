// Host-free core of unit_norm_columns: every column of a dense column-major
// matrix multiplied by the reciprocal of its Euclidean length. Columns are
// independent, so blocks of them may go to any threads.
#ifndef PIXGRAPH_OPERATORS_UNIT_NORM_COLUMNS_KERNEL_H
#define PIXGRAPH_OPERATORS_UNIT_NORM_COLUMNS_KERNEL_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "parallel/parallel.h"

namespace pixgraph {

namespace unit_norm_detail {

inline void scaleColumn(std::size_t m, const double *x, double *y) {
  double s = 0.0;
  for (std::size_t i = 0; i < m; ++i) s += x[i] * x[i];
  const double f = 1.0 / std::sqrt(s);
  for (std::size_t i = 0; i < m; ++i) y[i] = f * x[i];
}

// Four columns together: each sum of squares is still taken in row order,
// but the four sums do not wait on each other.
inline void scaleFourColumns(std::size_t m, const double *X, double *Y) {
  const double *x0 = X, *x1 = X + m, *x2 = X + 2 * m, *x3 = X + 3 * m;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    s0 += x0[i] * x0[i];
    s1 += x1[i] * x1[i];
    s2 += x2[i] * x2[i];
    s3 += x3[i] * x3[i];
  }
  const double f0 = 1.0 / std::sqrt(s0), f1 = 1.0 / std::sqrt(s1);
  const double f2 = 1.0 / std::sqrt(s2), f3 = 1.0 / std::sqrt(s3);
  double *y0 = Y, *y1 = Y + m, *y2 = Y + 2 * m, *y3 = Y + 3 * m;
  for (std::size_t i = 0; i < m; ++i) {
    y0[i] = f0 * x0[i];
    y1[i] = f1 * x1[i];
    y2[i] = f2 * x2[i];
    y3[i] = f3 * x3[i];
  }
}

}  // namespace unit_norm_detail

// Y[:, c] = X[:, c] / norm(X[:, c]) for columns first .. end-1 of the
// column-major X with m rows, computed as the product with 1/sqrt(s), s the
// sum of squares in row order, whichever columns are taken together. Y may
// be X itself (in place). A zero column gives NaNs (0 * inf), a column
// holding an infinity zeros and a NaN.
inline void unitNormColumnRange(std::size_t m, std::size_t first, std::size_t end, const double *X,
                                double *Y) {
  if (m == 0) return;
  std::size_t c = first;
  for (; end - c >= 4; c += 4) unit_norm_detail::scaleFourColumns(m, X + c * m, Y + c * m);
  for (; c < end; ++c) unit_norm_detail::scaleColumn(m, X + c * m, Y + c * m);
}

// Blocks of the n columns of an m x n matrix.
inline parallel::Blocks unitNormBlocks(std::size_t m, std::size_t n) {
  return parallel::blocksEvenly(n, static_cast<std::uint64_t>(m) * n, parallel::kStreamingGrain);
}

// Every column of the m x n matrix X, the blocks (unitNormBlocks) shared by
// up to threads threads.
inline void unitNormColumns(const parallel::Blocks &blocks, int threads, std::size_t m,
                            const double *X, double *Y) {
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    unitNormColumnRange(m, blocks.bounds[b], blocks.bounds[b + 1], X, Y);
  });
}

}  // namespace pixgraph

#endif
