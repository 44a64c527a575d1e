// Host-free core of block_gram and block_combine: the two dense products of
// a tall, thin block of vectors, A'*B (a small Gram matrix) and A*K (a new
// block from a small coefficient matrix). The rows are cut into blocks fixed
// by the row count alone, and every sum is taken in an order fixed by the
// sizes alone, so the bits never depend on the thread count.
#ifndef PIXGRAPH_OPERATORS_BLOCK_DENSE_KERNEL_H
#define PIXGRAPH_OPERATORS_BLOCK_DENSE_KERNEL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "parallel/parallel.h"

namespace pixgraph {

namespace block_dense_detail {

// Rows of a Gram panel and columns of a Gram tile: the transposed panel of B
// (32 x 48 doubles, 12 KB) and the panel's rows of A stay in the first-level
// cache while every product of their columns is summed.
constexpr std::size_t kGramPanelRows = 32;
constexpr std::size_t kGramTileColumns = 48;
// Rows of a panel of block_combine computed into a work buffer in place.
constexpr std::size_t kCombinePanelRows = 64;
// The weight of a row in the row blocks: a block per 4096 rows, at most 64.
constexpr std::uint64_t kRowUnits = 16;

inline std::size_t roundUp4(std::size_t k) { return (k + 3) / 4 * 4; }

// dst (rows x w4, row-major) = the rows x w block at src (column-major,
// leading dimension ld), transposed; columns w .. w4-1 of dst are zeros.
inline void transposePanel(const double *src, std::size_t ld, std::size_t rows, std::size_t w,
                           std::size_t w4, double *dst) {
  for (std::size_t c = 0; c < w; ++c) {
    const double *s = src + c * ld;
    for (std::size_t k = 0; k < rows; ++k) dst[k * w4 + c] = s[k];
  }
  for (std::size_t c = w; c < w4; ++c)
    for (std::size_t k = 0; k < rows; ++k) dst[k * w4 + c] = 0.0;
}

// P(0:3, 0:3) += a' * b over rows rows: the four columns a[0..3] of A
// (contiguous) against the row-major panel b (leading dimension ldb), each
// of the 16 sums in row order. The four sums of a row of P are independent,
// so they go side by side into vector registers.
inline void gramTile(std::size_t rows, const double *const a[4], const double *b, std::size_t ldb,
                     double *P, std::size_t ldp) {
  double s0[4], s1[4], s2[4], s3[4];
  for (int j = 0; j < 4; ++j) {
    s0[j] = P[0 + j * ldp];
    s1[j] = P[1 + j * ldp];
    s2[j] = P[2 + j * ldp];
    s3[j] = P[3 + j * ldp];
  }
  const double *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3];
  for (std::size_t k = 0; k < rows; ++k) {
    const double *bk = b + k * ldb;
    const double x0 = a0[k], x1 = a1[k], x2 = a2[k], x3 = a3[k];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      s0[j] += x0 * bk[j];
      s1[j] += x1 * bk[j];
      s2[j] += x2 * bk[j];
      s3[j] += x3 * bk[j];
    }
  }
  for (int j = 0; j < 4; ++j) {
    P[0 + j * ldp] = s0[j];
    P[1 + j * ldp] = s1[j];
    P[2 + j * ldp] = s2[j];
    P[3 + j * ldp] = s3[j];
  }
}

// Y(k, 0:3) = A(k, 0:p-1) * K(0:p-1, 0:3) for the four rows k = 0..3 at A
// (column-major, leading dimension lda; K's leading dimension ldk), each sum
// from 0 over the p terms in order.
inline void combineTile(const double *A, std::size_t lda, std::size_t p, const double *K,
                        std::size_t ldk, double *Y, std::size_t ldy) {
  double y0[4] = {0, 0, 0, 0}, y1[4] = {0, 0, 0, 0}, y2[4] = {0, 0, 0, 0}, y3[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < p; ++i) {
    const double *ai = A + i * lda;
    const double k0 = K[i], k1 = K[i + ldk], k2 = K[i + 2 * ldk], k3 = K[i + 3 * ldk];
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) {
      y0[r] += ai[r] * k0;
      y1[r] += ai[r] * k1;
      y2[r] += ai[r] * k2;
      y3[r] += ai[r] * k3;
    }
  }
  for (int r = 0; r < 4; ++r) {
    Y[r] = y0[r];
    Y[r + ldy] = y1[r];
    Y[r + 2 * ldy] = y2[r];
    Y[r + 3 * ldy] = y3[r];
  }
}

// One column of combineTile.
inline void combineColumn(const double *A, std::size_t lda, std::size_t p, const double *K,
                          double *Y) {
  double y[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < p; ++i) {
    const double *ai = A + i * lda;
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) y[r] += ai[r] * K[i];
  }
  for (int r = 0; r < 4; ++r) Y[r] = y[r];
}

// One entry of combineTile.
inline double combineEntry(const double *A, std::size_t lda, std::size_t p, const double *K) {
  double y = 0;
  for (std::size_t i = 0; i < p; ++i) y += A[i * lda] * K[i];
  return y;
}

}  // namespace block_dense_detail

// The row blocks of an n-row block of vectors: fixed by n alone, whatever
// the column counts and the threads; work is the units the threads share.
inline parallel::Blocks denseRowBlocks(std::size_t n, std::uint64_t work) {
  parallel::Blocks blocks = parallel::blocksEvenly(
      n, static_cast<std::uint64_t>(n) * block_dense_detail::kRowUnits, parallel::kStreamingGrain);
  blocks.work = work;
  return blocks;
}

// ---- G = A'*B ----

// The work of A'*B (or A'*A, symmetric) for n x p A and n x q B: each row
// read once and p*q multiply-adds (half of them for A'*A), at about a
// quarter of a streamed element each.
inline std::uint64_t gramWork(std::size_t n, std::size_t p, std::size_t q, bool symmetric) {
  const std::uint64_t products = static_cast<std::uint64_t>(p) * q / (symmetric ? 8 : 4);
  return static_cast<std::uint64_t>(n) * ((symmetric ? p : p + q) + products);
}

inline parallel::Blocks gramBlocks(std::size_t n, std::size_t p, std::size_t q, bool symmetric) {
  return denseRowBlocks(n, gramWork(n, p, q, symmetric));
}

// The partial sums of one row block: a p4 x q4 matrix (column-major), p4 and
// q4 being p and q rounded up to a multiple of 4.
inline std::size_t gramPartialSize(std::size_t p, std::size_t q) {
  return block_dense_detail::roundUp4(p) * block_dense_detail::roundUp4(q);
}

// P = A(first:end-1, :)' * B(first:end-1, :) for column-major A (n x p) and B
// (n x q), P of gramPartialSize(p, q), each entry summed from 0 over the rows
// in order. With symmetric (B is A) only the entries P(i, j) with i <= j are
// set. B is read through transposed panels, A in place; the columns of the
// last tile that A lacks read zeros.
inline void gramRowRange(std::size_t n, std::size_t p, std::size_t q, const double *A,
                         const double *B, bool symmetric, std::size_t first, std::size_t end,
                         double *P) {
  using namespace block_dense_detail;
  const std::size_t ldp = roundUp4(p);
  std::fill(P, P + gramPartialSize(p, q), 0.0);
  static const double zeros[kGramPanelRows] = {};
  double bt[kGramPanelRows * kGramTileColumns];
  for (std::size_t jb = 0; jb < q; jb += kGramTileColumns) {
    const std::size_t wb = std::min(kGramTileColumns, q - jb), wb4 = roundUp4(wb);
    for (std::size_t k0 = first; k0 < end; k0 += kGramPanelRows) {
      const std::size_t rows = std::min(kGramPanelRows, end - k0);
      transposePanel(B + jb * n + k0, n, rows, wb, wb4, bt);
      // A'*A: the tiles with an entry i <= j, those of rows i up to jb + wb.
      const std::size_t iEnd = symmetric ? std::min(p, jb + wb) : p;
      for (std::size_t i = 0; i < iEnd; i += 4) {
        const double *a[4];
        for (std::size_t c = 0; c < 4; ++c) a[c] = i + c < p ? A + (i + c) * n + k0 : zeros;
        // On the diagonal, the tiles left of it hold no entry with i <= j.
        const std::size_t j0 = symmetric && i > jb ? i - jb : 0;
        for (std::size_t j = j0; j < wb4; j += 4)
          gramTile(rows, a, bt + j, wb4, P + i + (jb + j) * ldp, ldp);
      }
    }
  }
}

// G (p x q) = the partial sums of row blocks first .. end-1 (partials holds
// them one after another) added to G in block order; G is overwritten by
// the first when first is 0. symmetric: only G(i, j) with i <= j.
inline void gramAddPartials(std::size_t p, std::size_t q, bool symmetric, const double *partials,
                            int count, bool overwrite, double *G) {
  const std::size_t ldp = block_dense_detail::roundUp4(p), size = gramPartialSize(p, q);
  for (int b = 0; b < count; ++b) {
    const double *P = partials + static_cast<std::size_t>(b) * size;
    for (std::size_t j = 0; j < q; ++j) {
      const std::size_t rows = symmetric ? std::min(j + 1, p) : p;
      double *g = G + j * p;
      const double *s = P + j * ldp;
      if (overwrite && b == 0) {
        for (std::size_t i = 0; i < rows; ++i) g[i] = s[i];
      } else {
        for (std::size_t i = 0; i < rows; ++i) g[i] += s[i];
      }
    }
  }
}

// G(j, i) = G(i, j) for i < j: A'*A exactly symmetric.
inline void mirrorUpper(std::size_t p, double *G) {
  for (std::size_t j = 0; j < p; ++j)
    for (std::size_t i = 0; i < j; ++i) G[j + i * p] = G[i + j * p];
}

// The row blocks whose partial sums are held at once: all of them when they
// fit in 16 MB, else one per thread. Either way they are added in block
// order, so the bits are the same.
inline int gramSlots(const parallel::Blocks &blocks, int threads, std::size_t p, std::size_t q) {
  const std::uint64_t all = static_cast<std::uint64_t>(blocks.count) * gramPartialSize(p, q);
  if (all <= (std::uint64_t(1) << 21)) return blocks.count;
  return std::max(1, std::min(threads, blocks.count));
}

// G = A'*B (p x q, column-major), or A'*A with symmetric (B is A, q = p):
// every entry is the sum over the row blocks, in block order, of the block's
// sum over its rows in order. partials holds slots (gramSlots) partial sums
// of gramPartialSize(p, q) values; G need not be cleared.
inline void blockGram(const parallel::Blocks &blocks, int threads, std::size_t n, std::size_t p,
                      std::size_t q, const double *A, const double *B, bool symmetric, int slots,
                      double *partials, double *G) {
  if (p == 0 || q == 0) return;
  const std::size_t size = gramPartialSize(p, q);
  for (int first = 0; first < blocks.count; first += slots) {
    const int count = std::min(slots, blocks.count - first);
    parallel::runBlocks(count, threads, [&](int b) {
      const int block = first + b;
      gramRowRange(n, p, q, A, B, symmetric, blocks.bounds[block], blocks.bounds[block + 1],
                   partials + static_cast<std::size_t>(b) * size);
    });
    gramAddPartials(p, q, symmetric, partials, count, first == 0, G);
  }
  if (symmetric) mirrorUpper(p, G);
}

// ---- Y = A*K ----

// The work of A(:, 1:p)*K for n rows and p x r K: each row read and written
// once, and p*r multiply-adds at about a quarter of a streamed element each.
inline std::uint64_t combineWork(std::size_t n, std::size_t p, std::size_t r) {
  return static_cast<std::uint64_t>(n) * (p + r + static_cast<std::uint64_t>(p) * r / 4);
}

inline parallel::Blocks combineBlocks(std::size_t n, std::size_t p, std::size_t r) {
  return denseRowBlocks(n, combineWork(n, p, r));
}

// The work buffer of one row block in place: a panel of its rows of the result.
inline std::size_t combinePanelSize(std::size_t r) {
  return block_dense_detail::kCombinePanelRows * r;
}

// Y(0:rows-1, :) = A(0:rows-1, 0:p-1) * K for A with leading dimension lda,
// p x r K (column-major) and Y with leading dimension ldy; each entry the
// sum from 0 over i = 0 .. p-1 in order, however the rows and columns are
// taken together.
inline void combineRows(const double *A, std::size_t lda, std::size_t p, const double *K,
                        std::size_t r, std::size_t rows, double *Y, std::size_t ldy) {
  using namespace block_dense_detail;
  std::size_t k = 0;
  for (; rows - k >= 4; k += 4) {
    std::size_t j = 0;
    for (; r - j >= 4; j += 4) combineTile(A + k, lda, p, K + j * p, p, Y + k + j * ldy, ldy);
    for (; j < r; ++j) combineColumn(A + k, lda, p, K + j * p, Y + k + j * ldy);
  }
  for (; k < rows; ++k)
    for (std::size_t j = 0; j < r; ++j) Y[k + j * ldy] = combineEntry(A + k, lda, p, K + j * p);
}

// Y = A(:, 1:p) * K for column-major A (n rows) and p x r K, Y n x r. With
// Y = A (in place, r columns of A overwritten) a row block is computed a
// panel at a time into its own part of work (combinePanelSize(r) values a
// block) and then written back: an output row depends only on the same
// input row, so no block reads what another writes. K must not share A's
// storage in place.
inline void blockCombine(const parallel::Blocks &blocks, int threads, std::size_t n, std::size_t p,
                         std::size_t r, const double *A, const double *K, double *Y, double *work) {
  if (n == 0 || r == 0) return;
  const bool inPlace = Y == A;
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    const std::size_t first = blocks.bounds[b], end = blocks.bounds[b + 1];
    if (!inPlace) {
      combineRows(A + first, n, p, K, r, end - first, Y + first, n);
      return;
    }
    const std::size_t panel = block_dense_detail::kCombinePanelRows;
    double *buffer = work + static_cast<std::size_t>(b) * combinePanelSize(r);
    for (std::size_t k0 = first; k0 < end; k0 += panel) {
      const std::size_t rows = std::min(panel, end - k0);
      combineRows(A + k0, n, p, K, r, rows, buffer, panel);
      for (std::size_t j = 0; j < r; ++j)
        std::memcpy(Y + k0 + j * n, buffer + j * panel, rows * sizeof(double));
    }
  });
}

}  // namespace pixgraph

#endif
