// Host-free core of unit_norm_columns: every column of a dense column-major
// matrix multiplied by the reciprocal of its Euclidean length.
#ifndef PIXGRAPH_OPERATORS_UNIT_NORM_COLUMNS_KERNEL_H
#define PIXGRAPH_OPERATORS_UNIT_NORM_COLUMNS_KERNEL_H

#include <cmath>
#include <cstddef>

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

// Y[:, c] = X[:, c] / norm(X[:, c]) for the m x n matrix X, computed as the
// product with 1/sqrt(s), s the sum of squares in row order. Y may be X
// itself (in place). A zero column gives NaNs (0 * inf), a column holding
// an infinity zeros and a NaN.
inline void unitNormColumns(std::size_t m, std::size_t n, const double *X, double *Y) {
  if (m == 0) return;
  std::size_t c = 0;
  for (; n - c >= 4; c += 4) unit_norm_detail::scaleFourColumns(m, X + c * m, Y + c * m);
  for (; c < n; ++c) unit_norm_detail::scaleColumn(m, X + c * m, Y + c * m);
}

}  // namespace pixgraph

#endif
