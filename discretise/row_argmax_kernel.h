// Host-free core of row_argmax: the 1-based column of each row's largest
// value, found in one pass over a column-major matrix with one running
// maximum per row.
#ifndef PIXGRAPH_DISCRETISE_ROW_ARGMAX_KERNEL_H
#define PIXGRAPH_DISCRETISE_ROW_ARGMAX_KERNEL_H

#include <cstdint>

namespace pixgraph {

// For rows rowBegin to rowEnd - 1 of the M x N column-major matrix X
// (N >= 1), idx(i) = the first column c (1-based) at which X(i, c) is the
// row's maximum under strict comparison: a later equal value does not
// replace it, and neither does NaN nor anything after a leading NaN.
// runMax holds one double per row of X. Columns are visited in storage
// order, so each column is read once, front to back.
template <class Index>
void rowArgmax(const double *X, Index M, Index N, Index rowBegin, Index rowEnd, double *runMax,
               std::int32_t *idx) {
  for (Index i = rowBegin; i < rowEnd; ++i) {
    runMax[i] = X[i];
    idx[i] = 1;
  }
  for (Index c = 1; c < N; ++c) {
    const double *column = X + c * M;
    const auto label = static_cast<std::int32_t>(c + 1);
    // Written as selects rather than a branch, so the loop vectorises; a
    // NaN on either side compares false and keeps the old maximum.
    for (Index i = rowBegin; i < rowEnd; ++i) {
      const double x = column[i];
      const bool greater = x > runMax[i];
      runMax[i] = greater ? x : runMax[i];
      idx[i] = greater ? label : idx[i];
    }
  }
}

}  // namespace pixgraph

#endif
