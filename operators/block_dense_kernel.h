// Host-free core of block_gram and block_combine: the two dense products of
// a tall, thin block of vectors, A'*B (a small Gram matrix) and A*K (a new
// block from a small coefficient matrix). The rows are cut into blocks fixed
// by the row count alone, and every sum is taken in an order fixed by the
// sizes alone, so the bits never depend on the thread count. The blocks may
// be held in double or in single precision (element type double or float):
// a single value is read as the double it equals, every product and sum is
// made in double as for a double block, and a single result is that double
// rounded once.
#ifndef PIXGRAPH_OPERATORS_BLOCK_DENSE_KERNEL_H
#define PIXGRAPH_OPERATORS_BLOCK_DENSE_KERNEL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "compiler.h"
#include "parallel/parallel.h"

namespace pixgraph {

namespace block_dense_detail {

// Rows of a Gram panel and columns of a Gram tile: the transposed panel of B
// (64 x 48 doubles, 24 KB) and the panel's rows of A stay near the core
// while every product of their columns is summed; 64 rows ran A'*B 1.6 times
// faster here than 32, the streams of the columns being read longer.
constexpr std::size_t kGramPanelRows = 64;
constexpr std::size_t kGramTileColumns = 48;
// Rows of a panel of block_combine computed into a work buffer in place.
constexpr std::size_t kCombinePanelRows = 64;
// The weight of a row in the row blocks: a block per 4096 rows, at most 64.
constexpr std::uint64_t kRowUnits = 16;

inline std::size_t roundUp4(std::size_t k) { return (k + 3) / 4 * 4; }
inline std::size_t roundUp8(std::size_t k) { return (k + 7) / 8 * 8; }

// dst (rows x w4, row-major) = the rows x w block at src (column-major,
// leading dimension ld), transposed, as doubles; columns w .. w4-1 of dst
// are zeros.
template <class T>
PIXGRAPH_ALWAYS_INLINE void transposePanel(const T *src, std::size_t ld, std::size_t rows,
                                           std::size_t w, std::size_t w4, double *dst) {
  for (std::size_t c = 0; c < w; ++c) {
    const T *s = src + c * ld;
    for (std::size_t k = 0; k < rows; ++k) dst[k * w4 + c] = s[k];
  }
  for (std::size_t c = w; c < w4; ++c)
    for (std::size_t k = 0; k < rows; ++k) dst[k * w4 + c] = 0.0;
}

// P(0:I-1, 0:3) += a' * b over rows rows: the I columns a[0..I-1] of A
// (contiguous) against the row-major panel b (leading dimension ldb), each
// sum in row order. The four sums of a row of P are independent, so they go
// side by side into vector registers; I is as many rows as the registers
// hold (4 of two doubles, 8 of four).
template <int I, class T>
PIXGRAPH_ALWAYS_INLINE void gramTile(std::size_t rows, const T *const a[I], const double *b,
                                     std::size_t ldb, double *P, std::size_t ldp) {
  double s[I][4];
  for (int i = 0; i < I; ++i)
    for (int j = 0; j < 4; ++j) s[i][j] = P[i + j * ldp];
  for (std::size_t k = 0; k < rows; ++k) {
    const double *bk = b + k * ldb;
#pragma GCC unroll 8
    for (int i = 0; i < I; ++i) {
      const double x = a[i][k];
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) s[i][j] += x * bk[j];
    }
  }
  for (int i = 0; i < I; ++i)
    for (int j = 0; j < 4; ++j) P[i + j * ldp] = s[i][j];
}

// Y(0:R-1, 0:3) = A(0:R-1, 0:p-1) * K(0:p-1, 0:3) for the R rows at A
// (column-major, leading dimension lda; K's leading dimension ldk), each sum
// from 0 over the p terms in order, in double, and stored as Y's type; R as
// for gramTile.
template <int R, class TA, class TY>
PIXGRAPH_ALWAYS_INLINE void combineTile(const TA *A, std::size_t lda, std::size_t p,
                                        const double *K, std::size_t ldk, TY *Y, std::size_t ldy) {
  double y[4][R] = {};
  for (std::size_t i = 0; i < p; ++i) {
    const TA *ai = A + i * lda;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const double kij = K[i + j * ldk];
#pragma GCC unroll 8
      for (int r = 0; r < R; ++r) y[j][r] += ai[r] * kij;
    }
  }
  for (int j = 0; j < 4; ++j)
    for (int r = 0; r < R; ++r) Y[r + j * ldy] = static_cast<TY>(y[j][r]);
}

// One column of combineTile.
template <int R, class TA, class TY>
PIXGRAPH_ALWAYS_INLINE void combineColumn(const TA *A, std::size_t lda, std::size_t p,
                                          const double *K, TY *Y) {
  double y[R] = {};
  for (std::size_t i = 0; i < p; ++i) {
    const TA *ai = A + i * lda;
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) y[r] += ai[r] * K[i];
  }
  for (int r = 0; r < R; ++r) Y[r] = static_cast<TY>(y[r]);
}

// One entry of combineTile, in double.
template <class TA>
PIXGRAPH_ALWAYS_INLINE double combineEntry(const TA *A, std::size_t lda, std::size_t p,
                                           const double *K) {
  double y = 0;
  for (std::size_t i = 0; i < p; ++i) y += A[i * lda] * K[i];
  return y;
}

// Where the machine has them (x86-64 with AVX), the tiles run in registers
// of four doubles, 8 rows a tile: the same products and additions in the
// same order, so the same bits, at twice the width. Asked once per call on
// the calling thread.
#if defined(PIXGRAPH_AVX_DISPATCH)
inline bool wideRegisters() { return PIXGRAPH_CPU_HAS_AVX(); }
#else
inline bool wideRegisters() { return false; }
#endif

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

// The partial sums of one row block: a p8 x q4 matrix (column-major), p8
// and q4 being p and q rounded up to a multiple of 8 and 4.
inline std::size_t gramPartialSize(std::size_t p, std::size_t q) {
  return block_dense_detail::roundUp8(p) * block_dense_detail::roundUp4(q);
}

namespace block_dense_detail {

// gramRowRange with tiles of I rows.
template <int I, class TA, class TB>
PIXGRAPH_ALWAYS_INLINE void gramRowRangeWith(std::size_t n, std::size_t p, std::size_t q,
                                             const TA *A, const TB *B, bool symmetric,
                                             std::size_t first, std::size_t end, double *P) {
  const std::size_t ldp = roundUp8(p);
  std::fill(P, P + roundUp8(p) * roundUp4(q), 0.0);
  static const TA zeros[kGramPanelRows] = {};
  double bt[kGramPanelRows * kGramTileColumns];
  for (std::size_t jb = 0; jb < q; jb += kGramTileColumns) {
    const std::size_t wb = std::min(kGramTileColumns, q - jb), wb4 = roundUp4(wb);
    for (std::size_t k0 = first; k0 < end; k0 += kGramPanelRows) {
      const std::size_t rows = std::min(kGramPanelRows, end - k0);
      transposePanel(B + jb * n + k0, n, rows, wb, wb4, bt);
      // A'*A: the tiles with an entry i <= j, those of rows i up to jb + wb.
      const std::size_t iEnd = symmetric ? std::min(p, jb + wb) : p;
      for (std::size_t i = 0; i < iEnd; i += I) {
        const TA *a[I];
        for (std::size_t c = 0; c < static_cast<std::size_t>(I); ++c)
          a[c] = i + c < p ? A + (i + c) * n + k0 : zeros;
        // On the diagonal, the tiles left of it hold no entry with i <= j.
        const std::size_t j0 = symmetric && i > jb ? i - jb : 0;
        for (std::size_t j = j0; j < wb4; j += 4)
          gramTile<I>(rows, a, bt + j, wb4, P + i + (jb + j) * ldp, ldp);
      }
    }
  }
}

#if defined(PIXGRAPH_AVX_DISPATCH)
template <class TA, class TB>
PIXGRAPH_TARGET_AVX inline void gramRowRangeWide(std::size_t n, std::size_t p, std::size_t q,
                                                 const TA *A, const TB *B, bool symmetric,
                                                 std::size_t first, std::size_t end, double *P) {
  gramRowRangeWith<8>(n, p, q, A, B, symmetric, first, end, P);
}
#endif

}  // namespace block_dense_detail

// P = A(first:end-1, :)' * B(first:end-1, :) for column-major A (n x p) and B
// (n x q), P of gramPartialSize(p, q), each entry summed in double from 0
// over the rows in order, in wide registers or not (wideRegisters) with the
// same bits. With symmetric (B is A) only the entries P(i, j) with i <= j are
// set. B is read through transposed panels of doubles, A in place; the
// columns of the last tile that A lacks read zeros.
template <class TA, class TB>
inline void gramRowRange(std::size_t n, std::size_t p, std::size_t q, const TA *A, const TB *B,
                         bool symmetric, std::size_t first, std::size_t end, double *P, bool wide) {
#if defined(PIXGRAPH_AVX_DISPATCH)
  if (wide) return block_dense_detail::gramRowRangeWide(n, p, q, A, B, symmetric, first, end, P);
#endif
  (void)wide;
  block_dense_detail::gramRowRangeWith<4>(n, p, q, A, B, symmetric, first, end, P);
}

// The partial sums of count consecutive row blocks (partials holds them one
// after another) added to G (p x q) in block order; with overwrite the first
// replaces G instead. symmetric: only G(i, j) with i <= j.
inline void gramAddPartials(std::size_t p, std::size_t q, bool symmetric, const double *partials,
                            int count, bool overwrite, double *G) {
  const std::size_t ldp = block_dense_detail::roundUp8(p), size = gramPartialSize(p, q);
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
// sum over its rows in order, A and B double or float (read exactly). partials
// holds slots (gramSlots) partial sums of gramPartialSize(p, q) values; G
// need not be cleared.
template <class TA, class TB>
void blockGram(const parallel::Blocks &blocks, int threads, std::size_t n, std::size_t p,
               std::size_t q, const TA *A, const TB *B, bool symmetric, int slots, double *partials,
               double *G) {
  if (p == 0 || q == 0) return;
  const std::size_t size = gramPartialSize(p, q);
  const bool wide = block_dense_detail::wideRegisters();
  for (int first = 0; first < blocks.count; first += slots) {
    const int count = std::min(slots, blocks.count - first);
    parallel::runBlocks(count, threads, [&](int b) {
      const int block = first + b;
      gramRowRange(n, p, q, A, B, symmetric, blocks.bounds[block], blocks.bounds[block + 1],
                   partials + static_cast<std::size_t>(b) * size, wide);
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

namespace block_dense_detail {

// combineRows with tiles of R rows, then 4, then one.
template <int R, class TA, class TY>
PIXGRAPH_ALWAYS_INLINE void combineRowsWith(const TA *A, std::size_t lda, std::size_t p,
                                            const double *K, std::size_t r, std::size_t rows, TY *Y,
                                            std::size_t ldy) {
  std::size_t k = 0;
  for (; rows - k >= static_cast<std::size_t>(R); k += R) {
    std::size_t j = 0;
    for (; r - j >= 4; j += 4) combineTile<R>(A + k, lda, p, K + j * p, p, Y + k + j * ldy, ldy);
    for (; j < r; ++j) combineColumn<R>(A + k, lda, p, K + j * p, Y + k + j * ldy);
  }
  for (; rows - k >= 4; k += 4) {
    std::size_t j = 0;
    for (; r - j >= 4; j += 4) combineTile<4>(A + k, lda, p, K + j * p, p, Y + k + j * ldy, ldy);
    for (; j < r; ++j) combineColumn<4>(A + k, lda, p, K + j * p, Y + k + j * ldy);
  }
  for (; k < rows; ++k)
    for (std::size_t j = 0; j < r; ++j)
      Y[k + j * ldy] = static_cast<TY>(combineEntry(A + k, lda, p, K + j * p));
}

#if defined(PIXGRAPH_AVX_DISPATCH)
template <class TA, class TY>
PIXGRAPH_TARGET_AVX inline void combineRowsWide(const TA *A, std::size_t lda, std::size_t p,
                                                const double *K, std::size_t r, std::size_t rows,
                                                TY *Y, std::size_t ldy) {
  combineRowsWith<8>(A, lda, p, K, r, rows, Y, ldy);
}
#endif

}  // namespace block_dense_detail

// Y(0:rows-1, :) = A(0:rows-1, 0:p-1) * K for A with leading dimension lda,
// p x r K (column-major) and Y with leading dimension ldy; each entry the
// sum in double from 0 over i = 0 .. p-1 in order, however the rows and
// columns are taken together and whatever the registers (wide:
// wideRegisters), rounded once where Y is float.
template <class TA, class TY>
inline void combineRows(const TA *A, std::size_t lda, std::size_t p, const double *K, std::size_t r,
                        std::size_t rows, TY *Y, std::size_t ldy, bool wide) {
#if defined(PIXGRAPH_AVX_DISPATCH)
  if (wide) return block_dense_detail::combineRowsWide(A, lda, p, K, r, rows, Y, ldy);
#endif
  (void)wide;
  block_dense_detail::combineRowsWith<4>(A, lda, p, K, r, rows, Y, ldy);
}

namespace block_dense_detail {

// The rows first .. end-1 of A(:, 1:p)*K computed a panel at a time into
// buffer (combinePanelSize(r) doubles) and then written over Y's rows (add
// false) or added to them (add true), each value rounded once to T: a
// panel's rows of A are read before its rows of Y are written, so Y may
// share A's storage at any columns.
template <bool Add, class T>
void combineThroughPanels(std::size_t n, std::size_t p, std::size_t r, const T *A, const double *K,
                          T *Y, double *buffer, std::size_t first, std::size_t end, bool wide) {
  for (std::size_t k0 = first; k0 < end; k0 += kCombinePanelRows) {
    const std::size_t rows = std::min(kCombinePanelRows, end - k0);
    combineRows(A + k0, n, p, K, r, rows, buffer, kCombinePanelRows, wide);
    for (std::size_t j = 0; j < r; ++j) {
      T *y = Y + k0 + j * n;
      const double *from = buffer + j * kCombinePanelRows;
      if constexpr (Add) {
        // Y's value and the sum added in double, as for a double Y.
        for (std::size_t k = 0; k < rows; ++k)
          y[k] = static_cast<T>(static_cast<double>(y[k]) + from[k]);
      } else if constexpr (std::is_same<T, double>::value) {
        std::memcpy(y, from, rows * sizeof(double));
      } else {
        for (std::size_t k = 0; k < rows; ++k) y[k] = static_cast<T>(from[k]);
      }
    }
  }
}

}  // namespace block_dense_detail

// Y = A(:, 1:p) * K for column-major A (n rows) and p x r K, Y n x r, A and
// Y both double or both float (each value the double sum rounded once).
// With Y = A (in place, r columns of A overwritten) a row block is computed
// a panel at a time into its own part of work (combinePanelSize(r) doubles a
// block) and then written back: an output row depends only on the same
// input row, so no block reads what another writes. K must not share A's
// storage in place.
template <class T>
void blockCombine(const parallel::Blocks &blocks, int threads, std::size_t n, std::size_t p,
                  std::size_t r, const T *A, const double *K, T *Y, double *work) {
  if (n == 0 || r == 0) return;
  const bool inPlace = Y == A;
  const bool wide = block_dense_detail::wideRegisters();
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    const std::size_t first = blocks.bounds[b], end = blocks.bounds[b + 1];
    if (!inPlace) {
      combineRows(A + first, n, p, K, r, end - first, Y + first, n, wide);
      return;
    }
    block_dense_detail::combineThroughPanels<false>(
        n, p, r, A, K, Y, work + static_cast<std::size_t>(b) * combinePanelSize(r), first, end,
        wide);
  });
}

// Y(:, 0:r-1) += A(:, 1:p) * K for column-major A and Y, both n rows (Y
// pointing at its first column written) and both double or both float:
// every row panel of the product is computed into the block's own part of
// work (combinePanelSize(r) doubles a block), each entry the sum from 0 over
// the p terms in order, and then added in double to Y's entry, the total
// rounded once to T, so that Y may be A itself or share A's storage at any
// columns: an output row depends only on the same input row, and a panel is
// read before it is written. K must not share Y's storage.
template <class T>
void blockCombineAdd(const parallel::Blocks &blocks, int threads, std::size_t n, std::size_t p,
                     std::size_t r, const T *A, const double *K, T *Y, double *work) {
  if (n == 0 || r == 0) return;
  const bool wide = block_dense_detail::wideRegisters();
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    block_dense_detail::combineThroughPanels<true>(
        n, p, r, A, K, Y, work + static_cast<std::size_t>(b) * combinePanelSize(r),
        blocks.bounds[b], blocks.bounds[b + 1], wide);
  });
}

}  // namespace pixgraph

#endif
