// Host-free core of diag_scale_sparse: T = diag(d1)*S*diag(d2) on the stored
// entries of S, the pattern copied unchanged.
#ifndef PIXGRAPH_OPERATORS_DIAG_SCALE_SPARSE_KERNEL_H
#define PIXGRAPH_OPERATORS_DIAG_SCALE_SPARSE_KERNEL_H

namespace pixgraph {
namespace diag_scale_detail {

// One pass over the entries of columns 0..n-1, scaling the values and, with
// CopyRows, copying the row indices on the way. Which factors apply is fixed
// at compile time, so the inner loop carries no test.
template <bool Rows, bool Columns, bool CopyRows, class Index>
void scaleEntries(Index n, const Index *Jc, const Index *Ir, const double *Pr, const double *d1,
                  const double *d2, Index *__restrict outIr, double *__restrict outPr) {
  for (Index c = 0; c < n; ++c) {
    const double f = Columns ? d2[c] : 1.0;
    const Index end = Jc[c + 1];
    for (Index k = Jc[c]; k < end; ++k) {
      const Index r = Ir[k];
      if constexpr (CopyRows) outIr[k] = r;
      double t = Pr[k];
      if constexpr (Rows) t = d1[r] * t;
      if constexpr (Columns) t = t * f;
      outPr[k] = t;
    }
  }
}

template <bool Rows, bool Columns, class Index>
void scaleWith(Index n, const Index *Jc, const Index *Ir, const double *Pr, const double *d1,
               const double *d2, Index *outIr, double *outPr) {
  if (outIr != nullptr) {
    scaleEntries<Rows, Columns, true>(n, Jc, Ir, Pr, d1, d2, outIr, outPr);
  } else {
    scaleEntries<Rows, Columns, false>(n, Jc, Ir, Pr, d1, d2, outIr, outPr);
  }
}

// outIr null: the values only.
template <class Index>
void scaleValues(Index n, const Index *Jc, const Index *Ir, const double *Pr, const double *d1,
                 const double *d2, Index *outIr, double *outPr) {
  if (d1 != nullptr && d2 != nullptr) {
    scaleWith<true, true>(n, Jc, Ir, Pr, d1, d2, outIr, outPr);
  } else if (d1 != nullptr) {
    scaleWith<true, false>(n, Jc, Ir, Pr, d1, d2, outIr, outPr);
  } else if (d2 != nullptr) {
    scaleWith<false, true>(n, Jc, Ir, Pr, d1, d2, outIr, outPr);
  } else {
    scaleWith<false, false>(n, Jc, Ir, Pr, d1, d2, outIr, outPr);
  }
}

}  // namespace diag_scale_detail

// Scales the matrix S of n columns, given by its column starts Jc (n + 1),
// row indices Ir and values Pr (and imaginary values Pi, null for a real S),
// into the arrays of T, which have room for every stored entry: the entry in
// row r and column c is multiplied by d1[r] and by d2[c], a null factor
// meaning no scaling on that side. Entries whose scaled value is zero stay.
template <class Index>
void diagScaleSparse(Index n, const Index *Jc, const Index *Ir, const double *Pr, const double *Pi,
                     const double *d1, const double *d2, Index *outJc, Index *outIr, double *outPr,
                     double *outPi) {
  for (Index c = 0; c <= n; ++c) outJc[c] = Jc[c];
  diag_scale_detail::scaleValues(n, Jc, Ir, Pr, d1, d2, outIr, outPr);
  if (Pi != nullptr) diag_scale_detail::scaleValues<Index>(n, Jc, Ir, Pi, d1, d2, nullptr, outPi);
}

}  // namespace pixgraph

#endif
