// Products of a symmetric sparse matrix, one triangle stored, with a dense
// vector or matrix. The host's compressed-column arrays are read by rows
// (row i is host column i); every stored off-diagonal entry (i, r) stands for
// both (i, r) and (r, i). The values are walked with one pointer from the
// first entry on (Jc[0] = 0, entries contiguous, as the host stores them).
#ifndef PIXGRAPH_SPARSE_KERNELS_SYMMETRIC_PRODUCTS_H
#define PIXGRAPH_SPARSE_KERNELS_SYMMETRIC_PRODUCTS_H

#include <cstddef>
#include <type_traits>

#include "compiler.h"
#include "sparse_kernels/index.h"
#include "sparse_kernels/prefetch.h"

namespace pixgraph {
namespace sparse_detail {

// y += W*x over rows 0..n-1, every entry tested against the diagonal.
template <class Index>
void addSymmetricRows(Index n, const double *Pr, const Index *Ir, const Index *Jc, const double *x,
                      double *__restrict y) {
  const double *v = Pr;
  for (Index i = 0; i < n; ++i) {
    const double xi = x[i];
    double s = 0.0;
    for (Index k = Jc[i]; k < Jc[i + 1]; ++k) {
      const Index r = Ir[k];
      const double value = *v++;
      if (r == i) {
        s += xi * value;
      } else {
        y[r] += xi * value;
        s += x[r] * value;
      }
    }
    y[i] += s;
  }
}

}  // namespace sparse_detail

// y = W*x for a symmetric W of order n of which one triangle is stored; the
// diagonal may stand anywhere in a row. m is not read.
template <class Index>
void CSRsymm_VecMult_CAB_double(SizeOf<Index> /*m*/, SizeOf<Index> n, const double *Pr,
                                const Index *Ir, const Index *Jc, const double *x,
                                double *__restrict y) {
  for (Index i = 0; i < n; ++i) y[i] = 0.0;
  sparse_detail::addSymmetricRows<Index>(n, Pr, Ir, Jc, x, y);
}

namespace sparse_detail {

// Row i of the product below for Width columns at once, from its entries
// k .. stop-1 (values from v on): x and y hold the columns of a row side by
// side, xld and ld values a row, x from row 0 and y from row base (every row
// the entries reach is base or more); y holds what earlier rows have sent to
// row i, and gets the rest. Ld is std::size_t, or kOneColumn for a vector.
// Each column gets the same operations in the same order whatever Width:
// four sums, entries taken eight at a time, the mirrored additions in entry
// order. So a column of a block has the bits of the vector product on it.
// X is double or float: a float is read as the double it equals, and every
// product and sum is made in double, so a float x gives the bits of the
// double product on the same values.
template <int Width, class Index, class Ld, class X>
inline void trilRow(Index i, Index k, Index stop, const double *v, const Index *Ir, Index base,
                    const X *x, Ld xld, double *__restrict y, Ld ld) {
  PIXGRAPH_NO_FP_CONTRACT
  const auto row = [ld](Index r) { return static_cast<std::size_t>(r) * ld; };
  const auto xrow = [xld](Index r) { return static_cast<std::size_t>(r) * xld; };
  double xi[Width], s0[Width], s1[Width], s2[Width], s3[Width];
  // Earlier rows have already sent their mirrored entries to row i.
  double *const own = y + row(i - base);
  for (int j = 0; j < Width; ++j) {
    xi[j] = x[xrow(i) + j];
    s0[j] = own[j];
    s1[j] = s2[j] = s3[j] = 0.0;
  }
  if (k < stop && Ir[k] == i) {
    const double d = *v++;
    for (int j = 0; j < Width; ++j) s0[j] += xi[j] * d;
    ++k;
  }
  for (; stop - k >= 8; k += 8, v += 8) {
    prefetchAhead(v);
    prefetchAhead(Ir + k);
    for (int h = 0; h < 8; h += 4) {
      const Index r0 = Ir[k + h], r1 = Ir[k + h + 1], r2 = Ir[k + h + 2], r3 = Ir[k + h + 3];
      const double v0 = v[h], v1 = v[h + 1], v2 = v[h + 2], v3 = v[h + 3];
      double *const y0 = y + row(r0 - base), *const y1 = y + row(r1 - base);
      double *const y2 = y + row(r2 - base), *const y3 = y + row(r3 - base);
      const X *const x0 = x + xrow(r0), *const x1 = x + xrow(r1);
      const X *const x2 = x + xrow(r2), *const x3 = x + xrow(r3);
      for (int j = 0; j < Width; ++j) y0[j] += xi[j] * v0;
      for (int j = 0; j < Width; ++j) s0[j] += x0[j] * v0;
      for (int j = 0; j < Width; ++j) y1[j] += xi[j] * v1;
      for (int j = 0; j < Width; ++j) s1[j] += x1[j] * v1;
      for (int j = 0; j < Width; ++j) y2[j] += xi[j] * v2;
      for (int j = 0; j < Width; ++j) s2[j] += x2[j] * v2;
      for (int j = 0; j < Width; ++j) y3[j] += xi[j] * v3;
      for (int j = 0; j < Width; ++j) s3[j] += x3[j] * v3;
    }
  }
  for (; k < stop; ++k) {
    const Index r = Ir[k];
    const double value = *v++;
    double *const yr = y + row(r - base);
    const X *const xr = x + xrow(r);
    for (int j = 0; j < Width; ++j) yr[j] += xi[j] * value;
    for (int j = 0; j < Width; ++j) s0[j] += xr[j] * value;
  }
  for (int j = 0; j < Width; ++j) own[j] = (s0[j] + s1[j]) + (s2[j] + s3[j]);
}

// The stride of a vector, known to the compiler.
using OneColumn = std::integral_constant<std::size_t, 1>;
constexpr OneColumn kOneColumn{};

// The product below over columns first .. end-1 only, into y whose element 0
// stands for row base: y holds what earlier columns of the range have sent
// to it, and gets the rest. x is double or float (trilRow).
template <class Index, class X>
void trilColumns(Index first, Index end, Index base, const double *Pr, const Index *Ir,
                 const Index *Jc, const X *x, double *__restrict y) {
  const double *v = Pr + (Jc[first] - Jc[0]);
  for (Index i = first; i < end; v += Jc[i + 1] - Jc[i], ++i)
    trilRow<1>(i, Jc[i], Jc[i + 1], v, Ir, base, x, kOneColumn, y, kOneColumn);
}

// trilColumns for the columns columns of x and y, stored by rows (xld and
// ld values a row), in one pass over the entries: each row of entries is
// applied to four columns at a time, and read again from the cache for the
// next four, so that a row's 4 x 4 sums stay in registers. x is double or
// float (trilRow).
template <class Index, class X>
void trilColumnsByRows(Index first, Index end, Index base, const double *Pr, const Index *Ir,
                       const Index *Jc, const X *x, std::size_t xld, double *__restrict y,
                       std::size_t ld, std::size_t columns) {
  const double *v = Pr + (Jc[first] - Jc[0]);
  for (Index i = first; i < end; v += Jc[i + 1] - Jc[i], ++i) {
    const Index k = Jc[i], stop = Jc[i + 1];
    std::size_t j = 0;
    for (; columns - j >= 4; j += 4) trilRow<4>(i, k, stop, v, Ir, base, x + j, xld, y + j, ld);
    if (columns - j >= 2) {
      trilRow<2>(i, k, stop, v, Ir, base, x + j, xld, y + j, ld);
      j += 2;
    }
    if (j < columns) trilRow<1>(i, k, stop, v, Ir, base, x + j, xld, y + j, ld);
  }
}

}  // namespace sparse_detail

// y = (L + L' - D)*x for the lower triangle L (diagonal D) of a symmetric
// matrix of order n in the host's form: column i holds rows r >= i in
// ascending order, so a stored diagonal is the column's first entry, and
// only that entry is tested. The row sum goes to locals and is stored once;
// only the mirrored contributions go to memory. Four sums, so that the
// additions of consecutive entries do not wait on each other, and the two
// streams are fetched ahead.
template <class Index>
void CSRsymm_VecMult_CAB_double_tril(SizeOf<Index> n, const double *Pr, const Index *Ir,
                                     const Index *Jc, const double *x, double *__restrict y) {
  for (Index i = 0; i < n; ++i) y[i] = 0.0;
  sparse_detail::trilColumns<Index>(0, n, 0, Pr, Ir, Jc, x, y);
}

// The same product for a complex matrix and vector (real and imaginary parts
// apart, no conjugation), using only the entries on and below the diagonal
// (r >= i) and skipping the rest. Rows 0..m-1 are visited and the outputs
// cleared over n; both are the order of the matrix.
template <class Index>
void CSRsymm_CmplxVecMult_CAB_double(SizeOf<Index> m, SizeOf<Index> n, const double *Pr,
                                     const double *Pi, const Index *Ir, const Index *Jc,
                                     const double *xr, const double *xi, double *__restrict yr,
                                     double *__restrict yi) {
  for (Index i = 0; i < n; ++i) yr[i] = yi[i] = 0.0;
  const double *v = Pr, *w = Pi;
  for (Index i = 0; i < m; ++i) {
    const double ar = xr[i], ai = xi[i];
    for (Index k = Jc[i]; k < Jc[i + 1]; ++k, ++v, ++w) {
      const Index r = Ir[k];
      if (r < i) continue;
      yr[r] += ar * *v - ai * *w;
      yi[r] += ar * *w + ai * *v;
      if (r != i) {
        yr[i] += xr[r] * *v - xi[r] * *w;
        yi[i] += xr[r] * *w + xi[r] * *v;
      }
    }
  }
}

// Y = W*X for the symmetric W of order n, X and Y column-major with m rows
// and p columns: one pass over W per column, the rule of
// CSRsymm_VecMult_CAB_double.
template <class Index>
void CSRsymm_MatMult_CAB_double(SizeOf<Index> m, SizeOf<Index> p, SizeOf<Index> n, const double *Pr,
                                const Index *Ir, const Index *Jc, const double *X,
                                double *__restrict Y) {
  const std::size_t rows = static_cast<std::size_t>(m);
  const std::size_t total = rows * static_cast<std::size_t>(p);
  for (std::size_t e = 0; e < total; ++e) Y[e] = 0.0;
  for (Index j = 0; j < p; ++j) {
    const std::size_t offset = static_cast<std::size_t>(j) * rows;
    sparse_detail::addSymmetricRows<Index>(n, Pr, Ir, Jc, X + offset, Y + offset);
  }
}

// The same result in one pass over W: for every entry, the inner loop runs
// over the p columns.
template <class Index>
void CSRsymm_MatMult_CAB_double_bis(SizeOf<Index> m, SizeOf<Index> p, SizeOf<Index> n,
                                    const double *Pr, const Index *Ir, const Index *Jc,
                                    const double *X, double *__restrict Y) {
  const std::size_t rows = static_cast<std::size_t>(m);
  const std::size_t columns = static_cast<std::size_t>(p);
  for (std::size_t e = 0; e < rows * columns; ++e) Y[e] = 0.0;
  const double *v = Pr;
  for (Index i = 0; i < n; ++i) {
    const std::size_t ii = static_cast<std::size_t>(i);
    for (Index k = Jc[i]; k < Jc[i + 1]; ++k) {
      const std::size_t r = static_cast<std::size_t>(Ir[k]);
      const double value = *v++;
      if (r == ii) {
        for (std::size_t j = 0; j < columns; ++j) Y[ii + j * rows] += X[ii + j * rows] * value;
      } else {
        for (std::size_t j = 0; j < columns; ++j) {
          Y[r + j * rows] += X[ii + j * rows] * value;
          Y[ii + j * rows] += X[r + j * rows] * value;
        }
      }
    }
  }
}

}  // namespace pixgraph

#endif
