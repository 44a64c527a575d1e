// Host-free core of unit_norm_columns: every column of a dense column-major
// matrix multiplied by the reciprocal of its Euclidean length.
#ifndef PIXGRAPH_OPERATORS_UNIT_NORM_COLUMNS_KERNEL_H
#define PIXGRAPH_OPERATORS_UNIT_NORM_COLUMNS_KERNEL_H

#include <cmath>
#include <cstddef>

namespace pixgraph {

// Y[:, c] = X[:, c] / norm(X[:, c]) for the m x n matrix X, computed as the
// product with 1/sqrt(s), s the sum of squares in row order. Y may be X
// itself (in place). A zero column gives NaNs (0 * inf), a column holding
// an infinity zeros and a NaN.
inline void unitNormColumns(std::size_t m, std::size_t n, const double *X, double *Y) {
  if (m == 0) return;
  for (std::size_t c = 0; c < n; ++c) {
    const double *x = X + c * m;
    double *y = Y + c * m;
    double s = 0.0;
    for (std::size_t i = 0; i < m; ++i) s += x[i] * x[i];
    const double f = 1.0 / std::sqrt(s);
    for (std::size_t i = 0; i < m; ++i) y[i] = f * x[i];
  }
}

}  // namespace pixgraph

#endif
