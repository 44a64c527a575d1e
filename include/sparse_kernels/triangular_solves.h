// Solves with a sparse triangular matrix of order n whose diagonal is stored,
// read by columns (CSC) or by rows (CSR, the host's columns taken as rows).
// Each leaves b as it is and writes every entry of x; values are read by
// entry number. A missing or zero diagonal is not detected: the result then
// holds infinities or NaNs.
#ifndef PIXGRAPH_SPARSE_KERNELS_TRIANGULAR_SOLVES_H
#define PIXGRAPH_SPARSE_KERNELS_TRIANGULAR_SOLVES_H

#include "sparse_kernels/index.h"

namespace pixgraph {

// L*x = b for lower triangular L by columns, the diagonal first in each column.
template <class Index>
void CSC_VecTriangSlvLD_CAB_double(SizeOf<Index> n, const double *Pr, const Index *Ir,
                                   const Index *Jc, const double *b, double *__restrict x) {
  if (n == 0) return;
  for (Index i = 0; i < n; ++i) x[i] = b[i];
  for (Index c = 0; c < n; ++c) {
    const Index first = Jc[c];
    const double t = x[c] / Pr[first];
    x[c] = t;
    for (Index k = first + 1; k < Jc[c + 1]; ++k) x[Ir[k]] -= t * Pr[k];
  }
}

// U*x = b for upper triangular U by columns, the diagonal last in each column.
template <class Index>
void CSC_VecTriangSlvUD_CAB_double(SizeOf<Index> n, const double *Pr, const Index *Ir,
                                   const Index *Jc, const double *b, double *__restrict x) {
  for (Index i = 0; i < n; ++i) x[i] = b[i];
  for (Index c = n; c-- > 0;) {
    const Index last = Jc[c + 1] - 1;
    const double t = x[c] / Pr[last];
    x[c] = t;
    for (Index k = Jc[c]; k < last; ++k) x[Ir[k]] -= t * Pr[k];
  }
}

// L*x = b for lower triangular L by rows, the diagonal found by its column
// index. On the host's upper triangular R this is R'*x = b.
template <class Index>
void CSR_VecTriangSlvLD_CAB_double(SizeOf<Index> n, const double *Pr, const Index *Ir,
                                   const Index *Jc, const double *b, double *__restrict x) {
  for (Index i = 0; i < n; ++i) {
    double s = 0.0, d = 0.0;
    for (Index k = Jc[i]; k < Jc[i + 1]; ++k) {
      if (Ir[k] == i) {
        d = Pr[k];
      } else {
        s += x[Ir[k]] * Pr[k];
      }
    }
    x[i] = (b[i] - s) / d;
  }
}

// U*x = b for upper triangular U by rows, the diagonal first in each row.
template <class Index>
void CSR_VecTriangSlvUD_CAB_double(SizeOf<Index> n, const double *Pr, const Index *Ir,
                                   const Index *Jc, const double *b, double *__restrict x) {
  for (Index i = n; i-- > 0;) {
    double s = 0.0;
    for (Index k = Jc[i] + 1; k < Jc[i + 1]; ++k) s += x[Ir[k]] * Pr[k];
    x[i] = (b[i] - s) / Pr[Jc[i]];
  }
}

}  // namespace pixgraph

#endif
