// Products of a sparse matrix read by columns (the host's compressed-column
// form as it stands) with a dense vector or a dense column-major matrix.
// Entry k of column c lies at row Ir[k]; its value is Pr[k].
#ifndef PIXGRAPH_SPARSE_KERNELS_CSC_PRODUCTS_H
#define PIXGRAPH_SPARSE_KERNELS_CSC_PRODUCTS_H

#include <cstddef>

#include "sparse_kernels/index.h"

namespace pixgraph {

namespace sparse_detail {

// y = a*A*x + y for y of doubles or floats: each addition made in double and
// stored in y's type.
template <class Index, class Y>
void scaledVecMultAdd(SizeOf<Index> n, double a, const double *Pr, const Index *Ir,
                      const Index *Jc, const double *x, Y *__restrict y) {
  for (Index c = 0; c < n; ++c) {
    const double t = a * x[c];
    for (Index k = Jc[c]; k < Jc[c + 1]; ++k)
      y[Ir[k]] = static_cast<Y>(static_cast<double>(y[Ir[k]]) + t * Pr[k]);
  }
}

}  // namespace sparse_detail

// y = a*A*x + y for the m x n matrix A; x has n values, y m. m is not read.
template <class Index>
void CSC_VecMult_CaABC_double(SizeOf<Index> /*m*/, SizeOf<Index> n, double a, const double *Pr,
                              const Index *Ir, const Index *Jc, const double *x,
                              double *__restrict y) {
  sparse_detail::scaledVecMultAdd<Index>(n, a, Pr, Ir, Jc, x, y);
}

// y = a*A*x + y for float y: each addition made in double as
// CSC_VecMult_CaABC_double makes it, and rounded to float where it is
// stored, so a row that several columns reach is rounded after each.
template <class Index>
void CSC_VecMult_CaABC_single(SizeOf<Index> /*m*/, SizeOf<Index> n, double a, const double *Pr,
                              const Index *Ir, const Index *Jc, const double *x,
                              float *__restrict y) {
  sparse_detail::scaledVecMultAdd<Index>(n, a, Pr, Ir, Jc, x, y);
}

// y = A*x for the m x n matrix A; x has n values, y m.
template <class Index>
void CSC_VecMult_CAB_double(SizeOf<Index> m, SizeOf<Index> n, const double *Pr, const Index *Ir,
                            const Index *Jc, const double *x, double *__restrict y) {
  for (Index i = 0; i < m; ++i) y[i] = 0.0;
  for (Index c = 0; c < n; ++c) {
    const double t = x[c];
    for (Index k = Jc[c]; k < Jc[c + 1]; ++k) y[Ir[k]] += t * Pr[k];
  }
}

// (yr + i yi) = (A + i Ai)*(xr + i xi), no conjugation; A is m x n with real
// values Pr and imaginary values Pi, the outputs have m values each.
template <class Index>
void CSC_CmplxVecMult_CAB_double(SizeOf<Index> m, SizeOf<Index> n, const double *Pr,
                                 const double *Pi, const Index *Ir, const Index *Jc,
                                 const double *xr, const double *xi, double *__restrict yr,
                                 double *__restrict yi) {
  for (Index i = 0; i < m; ++i) yr[i] = yi[i] = 0.0;
  for (Index c = 0; c < n; ++c) {
    const double ar = xr[c], ai = xi[c];
    for (Index k = Jc[c]; k < Jc[c + 1]; ++k) {
      const Index r = Ir[k];
      yr[r] += ar * Pr[k] - ai * Pi[k];
      yi[r] += ar * Pi[k] + ai * Pr[k];
    }
  }
}

// Y = A*X for A with n columns and X, Y column-major with leading dimension
// m and p columns (so A is square, m = n, in the usual call). The two
// integer arguments stand where leading dimensions would and are not read.
template <class Index>
void CSC_MatMult_CAB_double(SizeOf<Index> m, SizeOf<Index> p, SizeOf<Index> n, const double *Pr,
                            const Index *Ir, const Index *Jc, const double *X, int /*ldX*/,
                            double *__restrict Y, int /*ldY*/) {
  for (Index j = 0; j < p; ++j) {
    const std::size_t offset = static_cast<std::size_t>(j) * static_cast<std::size_t>(m);
    const double *x = X + offset;
    double *y = Y + offset;
    for (Index i = 0; i < m; ++i) y[i] = 0.0;
    for (Index c = 0; c < n; ++c) {
      const double t = x[c];
      for (Index k = Jc[c]; k < Jc[c + 1]; ++k) y[Ir[k]] += t * Pr[k];
    }
  }
}

}  // namespace pixgraph

#endif
