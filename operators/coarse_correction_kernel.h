// Host-free core of coarse_correction: Z = R + P*(inv(A) - I)*P'*R for a
// tall block R (n x b, by columns), the aggregation P (n x m, node i's one
// entry weight[i] in column block[i]) and a matrix A of order m given by its
// Cholesky factor U (U'*U = A(order, order), upper triangular by columns,
// each column's diagonal its last entry). It is the two-level step of a
// preconditioner: the part of R that P's columns span is solved on the
// coarse problem, the rest passes as it is.
//
// Three steps, each in an order fixed by the sizes alone, so that the bits
// never depend on the thread count: the restriction P'*R by columns of R (the
// sums in node order); the two triangular solves on all columns at once, in
// groups of up to four columns stored row by row (one pass over U a group);
// and Z, the nodes cut into blocks of rows. Z may be R itself.
//
// R and Z hold doubles or singles (a block kept in single precision to halve
// its memory). Either way R's values are read as doubles, every sum and
// solve is the double one, and each value of Z is made in double and rounded
// once to Z's type: a single R gives the double result of its values, rounded.
#ifndef PIXGRAPH_OPERATORS_COARSE_CORRECTION_KERNEL_H
#define PIXGRAPH_OPERATORS_COARSE_CORRECTION_KERNEL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "operators/sparse_columns.h"
#include "parallel/parallel.h"

namespace pixgraph {

// Columns solved together, stored row by row in their own part of the work
// buffer: four doubles a row, one vector register where the machine has it.
constexpr std::size_t kCoarseGroupColumns = 4;

// The factor U of the coarse problem, of order m.
template <class Index>
using CoarseFactor = SparseColumns<Index>;

namespace coarse_detail {

// U'*y = y and then U*y = y, in place, for the w columns of the group y
// (m rows of w values each).
template <class Index, std::size_t W>
void solveGroup(std::size_t m, const double *Pr, const Index *Ir, const Index *Jc, double *y) {
  for (std::size_t i = 0; i < m; ++i) {
    double s[W];
    for (std::size_t j = 0; j < W; ++j) s[j] = y[i * W + j];
    const Index last = Jc[i + 1] - 1;
    for (Index k = Jc[i]; k < last; ++k) {
      const double u = Pr[k];
      const double *yr = y + static_cast<std::size_t>(Ir[k]) * W;
      for (std::size_t j = 0; j < W; ++j) s[j] -= u * yr[j];
    }
    const double d = Pr[last];
    for (std::size_t j = 0; j < W; ++j) y[i * W + j] = s[j] / d;
  }
  for (std::size_t c = m; c-- > 0;) {
    const Index last = Jc[c + 1] - 1;
    double t[W];
    const double d = Pr[last];
    for (std::size_t j = 0; j < W; ++j) t[j] = y[c * W + j] / d;
    for (std::size_t j = 0; j < W; ++j) y[c * W + j] = t[j];
    for (Index k = Jc[c]; k < last; ++k) {
      const double u = Pr[k];
      double *yr = y + static_cast<std::size_t>(Ir[k]) * W;
      for (std::size_t j = 0; j < W; ++j) yr[j] -= u * t[j];
    }
  }
}

template <class Index>
void solveGroup(std::size_t w, std::size_t m, const double *Pr, const Index *Ir, const Index *Jc,
                double *y) {
  switch (w) {
    case 1:
      solveGroup<Index, 1>(m, Pr, Ir, Jc, y);
      break;
    case 2:
      solveGroup<Index, 2>(m, Pr, Ir, Jc, y);
      break;
    case 3:
      solveGroup<Index, 3>(m, Pr, Ir, Jc, y);
      break;
    default:
      solveGroup<Index, 4>(m, Pr, Ir, Jc, y);
      break;
  }
}

}  // namespace coarse_detail

// The blocks of nodes of the last step, by the work of n nodes of b columns.
inline parallel::Blocks coarseRowBlocks(std::size_t n, std::size_t b) {
  return parallel::blocksEvenly(n, static_cast<std::uint64_t>(n) * (b + 1),
                                parallel::kStreamingGrain);
}

// block[i] - 1 is node i's coarse node (1-based, as the host gives it, each
// checked to lie in 1 .. m); order[i] - 1 likewise the node of U's row i.
// work holds 3*m*b doubles: the restriction (m x b by columns), the solves
// (m x b in groups) and the correction (m x b by rows). Z (n x b by
// columns) may be R; both hold Real, double or float.
template <class Index, class Real>
void coarseCorrection(std::size_t n, std::size_t b, const Real *R, const double *block,
                      const double *weight, const CoarseFactor<Index> &U, const double *order,
                      int threads, double *work, Real *Z) {
  static_assert(std::is_same<Real, double>::value || std::is_same<Real, float>::value,
                "R and Z hold doubles or singles");
  const std::size_t m = U.n;
  if (n == 0 || b == 0) return;
  const auto node = [block](std::size_t i) { return static_cast<std::size_t>(block[i]) - 1; };
  const auto row = [order](std::size_t i) { return static_cast<std::size_t>(order[i]) - 1; };
  double *const restricted = work;            // m x b, by columns
  double *const solved = work + m * b;        // groups of m x w, by rows
  double *const correction = solved + m * b;  // m x b, by rows

  // P'*R: whole columns a task, each sum in node order.
  const parallel::Blocks columns =
      parallel::blocksEvenly(b, static_cast<std::uint64_t>(n) * b, parallel::kStreamingGrain);
  parallel::runBlocks(columns.count, threads, [&](int cb) {
    for (std::size_t j = columns.bounds[cb]; j < columns.bounds[cb + 1]; ++j) {
      double *c = restricted + j * m;
      std::fill(c, c + m, 0.0);
      const Real *r = R + j * n;
      for (std::size_t i = 0; i < n; ++i) c[node(i)] += weight[i] * static_cast<double>(r[i]);
    }
  });

  // The solves, whole groups of columns a task, in U's order of rows.
  const std::size_t groups = (b + kCoarseGroupColumns - 1) / kCoarseGroupColumns;
  const parallel::Blocks solves = parallel::blocksEvenly(
      groups, (static_cast<std::uint64_t>(U.Jc[m] - U.Jc[0]) + m) * b, parallel::kStreamingGrain);
  parallel::runBlocks(solves.count, threads, [&](int sb) {
    for (std::size_t g = solves.bounds[sb]; g < solves.bounds[sb + 1]; ++g) {
      const std::size_t first = g * kCoarseGroupColumns;
      const std::size_t w = std::min(kCoarseGroupColumns, b - first);
      double *y = solved + first * m;
      for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < w; ++j) y[i * w + j] = restricted[(first + j) * m + row(i)];
      coarse_detail::solveGroup<Index>(w, m, U.Pr, U.Ir, U.Jc, y);
      for (std::size_t i = 0; i < m; ++i) {
        const std::size_t c = row(i);
        for (std::size_t j = 0; j < w; ++j)
          correction[c * b + first + j] = y[i * w + j] - restricted[(first + j) * m + c];
      }
    }
  });

  // Z = R + P*correction, by blocks of nodes; each value rounded once to Real.
  const parallel::Blocks rows = coarseRowBlocks(n, b);
  parallel::runBlocks(rows.count, threads, [&](int rb) {
    for (std::size_t i = rows.bounds[rb]; i < rows.bounds[rb + 1]; ++i) {
      const double *e = correction + node(i) * b;
      const double w = weight[i];
      for (std::size_t j = 0; j < b; ++j)
        Z[i + j * n] = static_cast<Real>(static_cast<double>(R[i + j * n]) + w * e[j]);
    }
  });
}

}  // namespace pixgraph

#endif
