// Host-free core of row_argmax: the 1-based column of each row's largest
// value, found in one pass over a column-major matrix with one running
// maximum per row; blocks of rows may go to any threads.
#ifndef PIXGRAPH_DISCRETISE_ROW_ARGMAX_KERNEL_H
#define PIXGRAPH_DISCRETISE_ROW_ARGMAX_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "parallel/parallel.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define PIXGRAPH_ROW_ARGMAX_SSE2 1
#endif

namespace pixgraph {

// One row against one column value: x replaces the running maximum m only
// when x > m, which is false whenever either is NaN. Written as masks, since
// on scores a branch here is mispredicted about as often as it is taken.
inline void argmaxStep(double x, std::int32_t column, double &m, std::int32_t &index) {
  const std::int32_t greater = -static_cast<std::int32_t>(x > m);
  m = m < x ? x : m;
  index = (index & ~greater) | (column & greater);
}

#ifdef PIXGRAPH_ROW_ARGMAX_SSE2
// argmaxStep on four consecutive rows at once.
inline void argmaxStep4(const double *x, __m128i column, double *m, std::int32_t *index) {
  const __m128d x0 = _mm_loadu_pd(x), x1 = _mm_loadu_pd(x + 2);
  const __m128d m0 = _mm_loadu_pd(m), m1 = _mm_loadu_pd(m + 2);
  const __m128d g0 = _mm_cmpgt_pd(x0, m0), g1 = _mm_cmpgt_pd(x1, m1);
  _mm_storeu_pd(m, _mm_or_pd(_mm_and_pd(g0, x0), _mm_andnot_pd(g0, m0)));
  _mm_storeu_pd(m + 2, _mm_or_pd(_mm_and_pd(g1, x1), _mm_andnot_pd(g1, m1)));
  // The low halves of the four 64-bit masks are the four 32-bit masks.
  const __m128i greater = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castpd_ps(g0), _mm_castpd_ps(g1), _MM_SHUFFLE(2, 0, 2, 0)));
  auto *slot = reinterpret_cast<__m128i *>(index);
  const __m128i old = _mm_loadu_si128(slot);
  _mm_storeu_si128(slot,
                   _mm_or_si128(_mm_and_si128(greater, column), _mm_andnot_si128(greater, old)));
}
#endif

// For rows rowBegin to rowEnd - 1 of the M x N column-major matrix X
// (N >= 1), idx(i) = the first column c (1-based) at which X(i, c) is the
// row's maximum under strict comparison: a later equal value does not
// replace it, and neither does NaN nor anything after a leading NaN.
// runMax holds one double per row of X. Columns are visited in storage
// order, so each column is read once, front to back.
template <class Index>
void rowArgmax(const double *X, Index M, Index N, Index rowBegin, Index rowEnd, double *runMax,
               std::int32_t *idx) {
  // Without rows there is nothing to visit, however many columns X has.
  if (rowBegin >= rowEnd) return;
  for (Index i = rowBegin; i < rowEnd; ++i) {
    runMax[i] = X[i];
    idx[i] = 1;
  }
  for (Index c = 1; c < N; ++c) {
    const double *x = X + c * M;
    const auto column = static_cast<std::int32_t>(c + 1);
    Index i = rowBegin;
#ifdef PIXGRAPH_ROW_ARGMAX_SSE2
    const __m128i columns = _mm_set1_epi32(column);
    for (; rowEnd - i >= 4; i += 4) argmaxStep4(x + i, columns, runMax + i, idx + i);
#endif
    for (; i < rowEnd; ++i) argmaxStep(x[i], column, runMax[i], idx[i]);
  }
}

// Blocks of the M rows of an M x N matrix, sixteen rows at least, so that
// no two blocks share a cache line of idx.
inline parallel::Blocks rowArgmaxBlocks(std::size_t M, std::size_t N) {
  return parallel::blocksEvenly(M, static_cast<std::uint64_t>(M) * N, parallel::kStreamingGrain,
                                16);
}

// rowArgmax over every row, the blocks (rowArgmaxBlocks) shared by up to
// threads threads; each row's result is its own.
template <class Index>
void rowArgmax(const parallel::Blocks &blocks, int threads, const double *X, Index M, Index N,
               double *runMax, std::int32_t *idx) {
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    rowArgmax<Index>(X, M, N, static_cast<Index>(blocks.bounds[b]),
                     static_cast<Index>(blocks.bounds[b + 1]), runMax, idx);
  });
}

}  // namespace pixgraph

#endif
