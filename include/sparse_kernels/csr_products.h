// Products of a sparse matrix read by rows with a dense vector: the host's
// compressed-column arrays of an m x n matrix, Jc read as row starts and Ir
// as column indices, are the n x m transpose. The values are walked with one
// pointer from the first entry on, which relies on the host's form (Jc[0] = 0,
// entries contiguous in column order); each row is summed in a local.
#ifndef PIXGRAPH_SPARSE_KERNELS_CSR_PRODUCTS_H
#define PIXGRAPH_SPARSE_KERNELS_CSR_PRODUCTS_H

#include "sparse_kernels/index.h"

namespace pixgraph {

// y = a*A'*x + y for the host's m x n matrix A: x has m values, y n. m is not read.
template <class Index>
void CSR_VecMult_CaABC_double(SizeOf<Index> /*m*/, SizeOf<Index> n, double a, const double *Pr,
                              const Index *Ir, const Index *Jc, const double *x,
                              double *__restrict y) {
  const double *v = Pr;
  for (Index i = 0; i < n; ++i) {
    double s = 0.0;
    for (Index k = Jc[i]; k < Jc[i + 1]; ++k) s += x[Ir[k]] * *v++;
    y[i] += a * s;
  }
}

namespace sparse_detail {

// y = A'*x for x of doubles or floats, each float read as the double it is.
template <class Index, class X>
void transposeVecMult(SizeOf<Index> n, const double *Pr, const Index *Ir, const Index *Jc,
                      const X *x, double *__restrict y) {
  const double *v = Pr;
  for (Index i = 0; i < n; ++i) {
    double s = 0.0;
    for (Index k = Jc[i]; k < Jc[i + 1]; ++k) s += static_cast<double>(x[Ir[k]]) * *v++;
    y[i] = s;
  }
}

}  // namespace sparse_detail

// y = A'*x for the host's m x n matrix A: x has m values, y n. m is not read.
template <class Index>
void CSR_VecMult_CAB_double(SizeOf<Index> /*m*/, SizeOf<Index> n, const double *Pr, const Index *Ir,
                            const Index *Jc, const double *x, double *__restrict y) {
  sparse_detail::transposeVecMult<Index>(n, Pr, Ir, Jc, x, y);
}

// y = A'*x for float x: the bits of CSR_VecMult_CAB_double on the doubles x
// holds. m is not read.
template <class Index>
void CSR_VecMult_CAB_single(SizeOf<Index> /*m*/, SizeOf<Index> n, const double *Pr, const Index *Ir,
                            const Index *Jc, const float *x, double *__restrict y) {
  sparse_detail::transposeVecMult<Index>(n, Pr, Ir, Jc, x, y);
}

// (yr + i yi) = (A + i Ai).'*(xr + i xi), no conjugation, for the host's
// m x n matrix: the inputs have m values, the outputs n. m is not read.
template <class Index>
void CSR_CmplxVecMult_CAB_double(SizeOf<Index> /*m*/, SizeOf<Index> n, const double *Pr,
                                 const double *Pi, const Index *Ir, const Index *Jc,
                                 const double *xr, const double *xi, double *__restrict yr,
                                 double *__restrict yi) {
  const double *v = Pr, *w = Pi;
  for (Index i = 0; i < n; ++i) {
    double sr = 0.0, si = 0.0;
    for (Index k = Jc[i]; k < Jc[i + 1]; ++k, ++v, ++w) {
      const Index r = Ir[k];
      sr += xr[r] * *v - xi[r] * *w;
      si += xr[r] * *w + xi[r] * *v;
    }
    yr[i] = sr;
    yi[i] = si;
  }
}

}  // namespace pixgraph

#endif
