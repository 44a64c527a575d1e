// Host-free core of sym_row_sums: the row sums of a symmetric sparse matrix
// from the entries on and below its diagonal, without forming the upper half,
// on one thread or over the fixed column blocks of symmetric_blocks.h.
#ifndef PIXGRAPH_OPERATORS_SYM_ROW_SUMS_KERNEL_H
#define PIXGRAPH_OPERATORS_SYM_ROW_SUMS_KERNEL_H

#include "sparse_kernels/prefetch.h"
#include "sparse_kernels/symmetric_blocks.h"

namespace pixgraph {

namespace sym_row_sums_detail {

// The sums below over columns first .. end-1 only, into d whose element 0
// stands for row base (no row written is below it).
template <class Index>
void sumColumns(double *__restrict d, const Index *Ir, const Index *Jc, const double *Pr,
                Index first, Index end, Index base) {
  const double *v = Pr + (Jc[first] - Jc[0]);
  for (Index i = first; i < end; ++i) {
    Index k = Jc[i];
    const Index stop = Jc[i + 1];
    for (; k < stop && Ir[k] < i; ++k) ++v;
    // Earlier columns have already added their entries of row i to d[i];
    // four sums, so that consecutive additions do not wait on each other.
    double s0 = d[i - base], s1 = 0.0, s2 = 0.0, s3 = 0.0;
    if (k < stop && Ir[k] == i) {
      s0 += *v++;
      ++k;
    }
    for (; stop - k >= 8; k += 8, v += 8) {
      prefetchAhead(v);
      prefetchAhead(Ir + k);
      for (int h = 0; h < 8; h += 4) {
        const double v0 = v[h], v1 = v[h + 1], v2 = v[h + 2], v3 = v[h + 3];
        d[Ir[k + h] - base] += v0;
        d[Ir[k + h + 1] - base] += v1;
        d[Ir[k + h + 2] - base] += v2;
        d[Ir[k + h + 3] - base] += v3;
        s0 += v0;
        s1 += v1;
        s2 += v2;
        s3 += v3;
      }
    }
    for (; k < stop; ++k) {
      d[Ir[k] - base] += *v;
      s0 += *v++;
    }
    d[i - base] = (s0 + s1) + (s2 + s3);
  }
}

}  // namespace sym_row_sums_detail

// d[i] += sum of row i of the symmetric matrix whose lower triangle is held by
// columns 0..n-1 of the host's compressed-column arrays (rows ascending in
// each column). Entries above the diagonal are skipped, so the whole matrix
// and its lower triangle give the same sums; the diagonal counts once. The
// values are walked with one pointer from the first entry (Jc[0] = 0), and
// fetched ahead with the row indices.
template <class Index>
void symRowSums(double *__restrict d, const Index *Ir, const Index *Jc, const double *Pr, Index n) {
  sym_row_sums_detail::sumColumns<Index>(d, Ir, Jc, Pr, 0, n, 0);
}

// The same sums over the blocks of plan (planSymmetricBlocks(n, Ir, Jc,
// true)) on up to threads threads, work holding plan.workLength() doubles; d
// arrives zero-filled. One block is symRowSums itself; more differ from it
// by rounding only.
template <class Index>
void symRowSumsBlocks(const SymmetricBlocks &plan, int threads, double *__restrict d,
                      const Index *Ir, const Index *Jc, const double *Pr, Index n, double *work) {
  if (plan.count <= 1) {
    symRowSums<Index>(d, Ir, Jc, Pr, n);
    return;
  }
  sparse_detail::runSymmetricBlocks(plan, threads, work, d, [&](int b, double *part) {
    sym_row_sums_detail::sumColumns<Index>(part, Ir, Jc, Pr, static_cast<Index>(plan.columns[b]),
                                           static_cast<Index>(plan.columns[b + 1]),
                                           static_cast<Index>(plan.rowFirst[b]));
  });
}

}  // namespace pixgraph

#endif
