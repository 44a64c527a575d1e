// Host-free core of label_block_sums: S = Z' X for the indicator matrix Z of
// a label vector, summed straight from the labels without forming Z; blocks
// of columns may go to any threads.
#ifndef PIXGRAPH_DISCRETISE_LABEL_BLOCK_SUMS_KERNEL_H
#define PIXGRAPH_DISCRETISE_LABEL_BLOCK_SUMS_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "parallel/parallel.h"

namespace pixgraph {

// Index of the first of labels[0 .. M-1] outside 1 to N, or M when all lie
// inside: the sums below write S(labels(k), j) and must never reach past S.
template <class Index>
Index firstLabelOutside(const std::int32_t *labels, Index M, Index N) {
  for (Index k = 0; k < M; ++k) {
    const std::int32_t l = labels[k];
    if (l < 1 || static_cast<Index>(l) > N) return k;
  }
  return M;
}

// Adds X(k, j) to S(labels(k), j) for columns colBegin to colEnd - 1 of the
// M x N column-major X, rows k in ascending order, into the N x N
// column-major S, which the caller has zeroed. Every label must lie in 1 to
// N. Each column of X is read once, front to back, and each sum gathers its
// terms in ascending row order.
template <class Index>
void labelBlockSums(const std::int32_t *labels, const double *X, Index M, Index N, Index colBegin,
                    Index colEnd, double *S) {
  for (Index j = colBegin; j < colEnd; ++j) {
    const double *x = X + j * M;
    double *s = S + j * N;
    for (Index k = 0; k < M; ++k) s[labels[k] - 1] += x[k];
  }
}

// Blocks of the N columns of an M x N matrix X.
inline parallel::Blocks labelBlockSumBlocks(std::size_t M, std::size_t N) {
  return parallel::blocksEvenly(N, static_cast<std::uint64_t>(M) * N, parallel::kStreamingGrain);
}

// labelBlockSums over every column, the blocks (labelBlockSumBlocks) shared
// by up to threads threads; column j of S is column j of X's alone.
template <class Index>
void labelBlockSums(const parallel::Blocks &blocks, int threads, const std::int32_t *labels,
                    const double *X, Index M, Index N, double *S) {
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    labelBlockSums<Index>(labels, X, M, N, static_cast<Index>(blocks.bounds[b]),
                          static_cast<Index>(blocks.bounds[b + 1]), S);
  });
}

}  // namespace pixgraph

#endif
