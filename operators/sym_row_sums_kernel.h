// Host-free core of sym_row_sums: the row sums of a symmetric sparse matrix
// from the entries on and below its diagonal, without forming the upper half.
#ifndef PIXGRAPH_OPERATORS_SYM_ROW_SUMS_KERNEL_H
#define PIXGRAPH_OPERATORS_SYM_ROW_SUMS_KERNEL_H

#include "sparse_kernels/prefetch.h"

namespace pixgraph {

// d[i] += sum of row i of the symmetric matrix whose lower triangle is held by
// columns 0..n-1 of the host's compressed-column arrays (rows ascending in
// each column). Entries above the diagonal are skipped, so the whole matrix
// and its lower triangle give the same sums; the diagonal counts once. The
// values are walked with one pointer from the first entry (Jc[0] = 0), and
// fetched ahead with the row indices.
template <class Index>
void symRowSums(double *__restrict d, const Index *Ir, const Index *Jc, const double *Pr, Index n) {
  const double *v = Pr;
  for (Index i = 0; i < n; ++i) {
    Index k = Jc[i];
    const Index end = Jc[i + 1];
    for (; k < end && Ir[k] < i; ++k) ++v;
    // Earlier columns have already added their entries of row i to d[i];
    // four sums, so that consecutive additions do not wait on each other.
    double s0 = d[i], s1 = 0.0, s2 = 0.0, s3 = 0.0;
    if (k < end && Ir[k] == i) {
      s0 += *v++;
      ++k;
    }
    for (; end - k >= 8; k += 8, v += 8) {
      prefetchAhead(v);
      prefetchAhead(Ir + k);
      for (int h = 0; h < 8; h += 4) {
        const double v0 = v[h], v1 = v[h + 1], v2 = v[h + 2], v3 = v[h + 3];
        d[Ir[k + h]] += v0;
        d[Ir[k + h + 1]] += v1;
        d[Ir[k + h + 2]] += v2;
        d[Ir[k + h + 3]] += v3;
        s0 += v0;
        s1 += v1;
        s2 += v2;
        s3 += v3;
      }
    }
    for (; k < end; ++k) {
      d[Ir[k]] += *v;
      s0 += *v++;
    }
    d[i] = (s0 + s1) + (s2 + s3);
  }
}

}  // namespace pixgraph

#endif
