// Host-free core of diag_scale_sparse: T = diag(d1)*S*diag(d2) on the stored
// entries of S, the pattern copied unchanged. Every entry is scaled on its
// own, so blocks of columns may go to any threads.
#ifndef PIXGRAPH_OPERATORS_DIAG_SCALE_SPARSE_KERNEL_H
#define PIXGRAPH_OPERATORS_DIAG_SCALE_SPARSE_KERNEL_H

#include "parallel/parallel.h"

namespace pixgraph {
namespace diag_scale_detail {

// One pass over the entries of columns first..end-1, scaling the values and,
// with CopyRows, copying the row indices on the way. Which factors apply is
// fixed at compile time, so the inner loop carries no test.
template <bool Rows, bool Columns, bool CopyRows, class Index>
void scaleEntries(Index first, Index end, const Index *Jc, const Index *Ir, const double *Pr,
                  const double *d1, const double *d2, Index *__restrict outIr,
                  double *__restrict outPr) {
  for (Index c = first; c < end; ++c) {
    const double f = Columns ? d2[c] : 1.0;
    const Index stop = Jc[c + 1];
    for (Index k = Jc[c]; k < stop; ++k) {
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
void scaleWith(Index first, Index end, const Index *Jc, const Index *Ir, const double *Pr,
               const double *d1, const double *d2, Index *outIr, double *outPr) {
  if (outIr != nullptr) {
    scaleEntries<Rows, Columns, true>(first, end, Jc, Ir, Pr, d1, d2, outIr, outPr);
  } else {
    scaleEntries<Rows, Columns, false>(first, end, Jc, Ir, Pr, d1, d2, outIr, outPr);
  }
}

// outIr null: the values only.
template <class Index>
void scaleValues(Index first, Index end, const Index *Jc, const Index *Ir, const double *Pr,
                 const double *d1, const double *d2, Index *outIr, double *outPr) {
  if (d1 != nullptr && d2 != nullptr) {
    scaleWith<true, true>(first, end, Jc, Ir, Pr, d1, d2, outIr, outPr);
  } else if (d1 != nullptr) {
    scaleWith<true, false>(first, end, Jc, Ir, Pr, d1, d2, outIr, outPr);
  } else if (d2 != nullptr) {
    scaleWith<false, true>(first, end, Jc, Ir, Pr, d1, d2, outIr, outPr);
  } else {
    scaleWith<false, false>(first, end, Jc, Ir, Pr, d1, d2, outIr, outPr);
  }
}

// The values of columns first..end-1 scaled where they are.
template <bool Rows, bool Columns, class Index>
void scaleWhereTheyAre(Index first, Index stop, const Index *Jc, const Index *Ir, double *Pr,
                       const double *d1, const double *d2) {
  for (Index c = first; c < stop; ++c) {
    const double f = Columns ? d2[c] : 1.0;
    for (Index k = Jc[c]; k < Jc[c + 1]; ++k) {
      double t = Pr[k];
      if constexpr (Rows) t = d1[Ir[k]] * t;
      if constexpr (Columns) t = t * f;
      Pr[k] = t;
    }
  }
}

template <class Index>
void scaleValuesInPlace(Index first, Index stop, const Index *Jc, const Index *Ir, double *Pr,
                        const double *d1, const double *d2) {
  if (d1 != nullptr && d2 != nullptr) {
    scaleWhereTheyAre<true, true>(first, stop, Jc, Ir, Pr, d1, d2);
  } else if (d1 != nullptr) {
    scaleWhereTheyAre<true, false>(first, stop, Jc, Ir, Pr, d1, d2);
  } else if (d2 != nullptr) {
    scaleWhereTheyAre<false, true>(first, stop, Jc, Ir, Pr, d1, d2);
  }
}

}  // namespace diag_scale_detail

// Blocks of columns of about equal entries for diagScaleSparse.
template <class Index>
parallel::Blocks diagScaleBlocks(Index n, const Index *Jc) {
  return parallel::blocksByEntries(Jc, static_cast<std::size_t>(n), parallel::kStreamingGrain);
}

// Scales the matrix S of n columns, given by its column starts Jc (n + 1),
// row indices Ir and values Pr (and imaginary values Pi, null for a real S),
// into the arrays of T, which have room for every stored entry: the entry in
// row r and column c is multiplied by d1[r] and by d2[c], a null factor
// meaning no scaling on that side. Entries whose scaled value is zero stay.
// The blocks (diagScaleBlocks) are shared by up to threads threads.
template <class Index>
void diagScaleSparse(const parallel::Blocks &blocks, int threads, Index n, const Index *Jc,
                     const Index *Ir, const double *Pr, const double *Pi, const double *d1,
                     const double *d2, Index *outJc, Index *outIr, double *outPr, double *outPi) {
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    const auto first = static_cast<Index>(blocks.bounds[b]);
    const auto end = static_cast<Index>(blocks.bounds[b + 1]);
    for (Index c = first; c < end; ++c) outJc[c] = Jc[c];
    diag_scale_detail::scaleValues(first, end, Jc, Ir, Pr, d1, d2, outIr, outPr);
    if (Pi != nullptr)
      diag_scale_detail::scaleValues<Index>(first, end, Jc, Ir, Pi, d1, d2, nullptr, outPi);
  });
  outJc[n] = Jc[n];
}

// The same scaling written over S's own values (and imaginary values Pi,
// null for a real S), the pattern untouched, with the same products in the
// same order, so the bits are those of diagScaleSparse's result.
template <class Index>
void diagScaleSparseInPlace(const parallel::Blocks &blocks, int threads, const Index *Jc,
                            const Index *Ir, double *Pr, double *Pi, const double *d1,
                            const double *d2) {
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    const auto first = static_cast<Index>(blocks.bounds[b]);
    const auto stop = static_cast<Index>(blocks.bounds[b + 1]);
    diag_scale_detail::scaleValuesInPlace(first, stop, Jc, Ir, Pr, d1, d2);
    if (Pi != nullptr) diag_scale_detail::scaleValuesInPlace(first, stop, Jc, Ir, Pi, d1, d2);
  });
}

}  // namespace pixgraph

#endif
