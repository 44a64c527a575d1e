// Host-free core of projected_sym_product: y = P*W*P*x with the projector
// P = I - A*inv(A'*A)*A' onto the complement of the columns of A, applied
// through the triangular factor R of A (A'*A = R'*R) without forming A'*A.
// The product with W is shared among threads (symmetric_blocks.h). The
// products with A and the solves with R, a small part of the work of one
// vector, stay on the calling thread; the columns of a block of vectors are
// shared among threads, each column projected on one.
//
// x and the result are doubles or floats, apart (In, Out). Every product and
// sum is made in double, as for doubles; a float is read as the double it
// equals, and the values held between the steps, in the arrays of n rows
// (the result, u and v, and the product's copy of its input by rows in
// blocks), have the result's precision: with a float result each is rounded
// to float where it is stored. So the first projection rounds its copy of x
// (exact for a float x) and then each subtraction it stores, a row in several
// constraints once per constraint; the product rounds each value once, from
// its sum of parts in double; the second projection rounds each subtraction
// as the first. The values of A's column count (t1 .. t6) and the parts of
// the product stay doubles. A float x with a double result gives the bits
// of the double call on the doubles x holds.
#ifndef PIXGRAPH_OPERATORS_PROJECTED_SYM_PRODUCT_KERNEL_H
#define PIXGRAPH_OPERATORS_PROJECTED_SYM_PRODUCT_KERNEL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "parallel/parallel.h"
#include "sparse_kernels/sparse_kernels.h"
#include "sparse_kernels/symmetric_blocks.h"

namespace pixgraph {

// The three arrays of a host sparse matrix with its row and column counts.
template <class Index>
struct SparseArrays {
  Index rows, cols;
  const double *Pr;
  const Index *Ir, *Jc;
};

// The work buffers, in the order they are taken: t1, t3 and t2 of R's order
// k, u and v of W's order n, t4, t5 and t6 of order k; then the product's
// own, blocks, of the plan's work length (null when that is 0; for a float
// result, plan.singleWorkLength()). u and v hold values of the result's
// precision, Value.
template <class Value = double>
struct ProjectionWork {
  double *t1, *t3, *t2;
  Value *u, *v;
  double *t4, *t5, *t6;
  double *blocks = nullptr;
};

namespace projection_detail {

// The kernels for the vectors of n values of either precision (the float
// forms sum in double and round where they store).
template <class Index>
void transposeProduct(SizeOf<Index> m, SizeOf<Index> n, const double *Pr, const Index *Ir,
                      const Index *Jc, const double *x, double *y) {
  CSR_VecMult_CAB_double<Index>(m, n, Pr, Ir, Jc, x, y);
}
template <class Index>
void transposeProduct(SizeOf<Index> m, SizeOf<Index> n, const double *Pr, const Index *Ir,
                      const Index *Jc, const float *x, double *y) {
  CSR_VecMult_CAB_single<Index>(m, n, Pr, Ir, Jc, x, y);
}
template <class Index>
void subtractProduct(SizeOf<Index> m, SizeOf<Index> n, const double *Pr, const Index *Ir,
                     const Index *Jc, const double *x, double *y) {
  CSC_VecMult_CaABC_double<Index>(m, n, -1.0, Pr, Ir, Jc, x, y);
}
template <class Index>
void subtractProduct(SizeOf<Index> m, SizeOf<Index> n, const double *Pr, const Index *Ir,
                     const Index *Jc, const double *x, float *y) {
  CSC_VecMult_CaABC_single<Index>(m, n, -1.0, Pr, Ir, Jc, x, y);
}
template <class Index>
void symmetricProduct(const SymmetricBlocks &plan, int threads, const SparseArrays<Index> &W,
                      const double *x, double *work, double *y) {
  CSRsymm_VecMult_CAB_double_tril_blocks<Index>(plan, threads, W.rows, W.Pr, W.Ir, W.Jc, x, work,
                                                y);
}
template <class Index>
void symmetricProduct(const SymmetricBlocks &plan, int threads, const SparseArrays<Index> &W,
                      const float *x, double *work, float *y) {
  CSRsymm_VecMult_CAB_single_tril_blocks<Index>(plan, threads, W.rows, W.Pr, W.Ir, W.Jc, x, work,
                                                y);
}
template <class Index>
void symmetricBlockProduct(const SymmetricBlocks &plan, int threads, const SparseArrays<Index> &W,
                           std::size_t columns, const double *X, double *work, double *Y) {
  CSRsymm_MatMult_CAB_double_tril_blocks<Index>(plan, threads, W.rows, columns, W.Pr, W.Ir, W.Jc, X,
                                                work, Y);
}
template <class Index>
void symmetricBlockProduct(const SymmetricBlocks &plan, int threads, const SparseArrays<Index> &W,
                           std::size_t columns, const float *X, double *work, float *Y) {
  CSRsymm_MatMult_CAB_single_tril_blocks<Index>(plan, threads, W.rows, columns, W.Pr, W.Ir, W.Jc, X,
                                                work, Y);
}

// out = in for count values, a double copied into float out rounded.
template <class In, class Out>
void copyValues(const In *in, std::size_t count, Out *out) {
  if constexpr (std::is_same<In, Out>::value) {
    std::copy(in, in + count, out);
  } else {
    std::transform(in, in + count, out, [](In v) { return static_cast<Out>(v); });
  }
}

}  // namespace projection_detail

// out = in - A*inv(R'*R)*A'*in for the n values of in, through a = A'*in,
// R'*b = a and R*c = b; the subtraction works on a copy, so in is unchanged.
// in and out are doubles or floats (the copy into float out rounded).
template <class Index, class In, class Out>
void removeConstraintPart(const SparseArrays<Index> &A, const SparseArrays<Index> &R, const In *in,
                          double *a, double *b, double *c, Out *out) {
  projection_detail::transposeProduct<Index>(A.rows, A.cols, A.Pr, A.Ir, A.Jc, in, a);
  CSR_VecTriangSlvLD_CAB_double<Index>(R.rows, R.Pr, R.Ir, R.Jc, a, b);
  CSC_VecTriangSlvUD_CAB_double<Index>(R.rows, R.Pr, R.Ir, R.Jc, b, c);
  projection_detail::copyValues(in, static_cast<std::size_t>(A.rows), out);
  projection_detail::subtractProduct<Index>(A.rows, A.cols, A.Pr, A.Ir, A.Jc, c, out);
}

// y = P*W*P*x for W of order W.rows stored as its lower triangle, A with
// W.rows rows and R of A's column count, its diagonal the last entry of each
// column; x and y have W.rows values, of In and Out (double or float). plan
// is planSymmetricBlocks of W.
template <class Index, class In, class Out>
void projectedSymProduct(const SparseArrays<Index> &W, const SparseArrays<Index> &A,
                         const SparseArrays<Index> &R, const In *x, const ProjectionWork<Out> &w,
                         const SymmetricBlocks &plan, int threads, Out *y) {
  removeConstraintPart(A, R, x, w.t1, w.t2, w.t3, w.u);
  projection_detail::symmetricProduct(plan, threads, W, w.u, w.blocks, w.v);
  removeConstraintPart(A, R, w.v, w.t4, w.t5, w.t6, y);
}

constexpr parallel::Grain kConstraintGrain = parallel::kStreamingGrain;

// The columns of a block cut into blocks for the threads by the work of
// their two projections (the products with A and the solves with R, about
// one unit an entry or value), each column wholly in one block.
template <class Index>
parallel::Blocks constraintBlocks(const SparseArrays<Index> &A, const SparseArrays<Index> &R,
                                  std::size_t columns) {
  const std::uint64_t perColumn =
      2 * (2 * parallel::entryWork(A.Jc, static_cast<std::size_t>(A.cols)) +
           parallel::entryWork(R.Jc, static_cast<std::size_t>(R.cols)) +
           static_cast<std::uint64_t>(A.rows));
  return parallel::blocksEvenly(columns, perColumn * columns, kConstraintGrain);
}

// The constraints (columns of A) cut into blocks by their entries, for the
// projections of a whole block of vectors at once: each block's products
// with A for every vector on one thread, so that A is read once for all of
// them instead of twice a vector.
template <class Index>
parallel::Blocks tileBlocks(const SparseArrays<Index> &A, std::size_t columns) {
  const std::size_t k = static_cast<std::size_t>(A.cols);
  const std::uint64_t work = parallel::entryWork(A.Jc, k) * columns;
  parallel::Blocks blocks =
      parallel::blocksByEntries(A.Jc, k, parallel::blockCount(work, kConstraintGrain));
  blocks.work = work;
  return blocks;
}

// Whether no row of A holds more than one entry (every node in at most one
// constraint); scratch holds A.rows values, overwritten.
template <class Index>
bool constraintRowsDistinct(const SparseArrays<Index> &A, double *scratch) {
  const std::size_t n = static_cast<std::size_t>(A.rows);
  std::fill(scratch, scratch + n, 0.0);
  for (Index e = A.Jc[0]; e < A.Jc[A.cols]; ++e) {
    if (scratch[A.Ir[e]] != 0.0) return false;
    scratch[A.Ir[e]] = 1.0;
  }
  return true;
}

// Whether W, the lower triangle of a symmetric matrix, is the identity: each
// column one entry, 1 on the diagonal. A block's product with it is then
// its input (0 + 1*x: the input with -0 made +0), which the block form makes
// without the product's buffer (the projector alone: P*I*P = P).
template <class Index>
bool isIdentity(const SparseArrays<Index> &W) {
  if (W.rows != W.cols) return false;
  for (Index c = 0; c < W.cols; ++c) {
    if (W.Jc[c + 1] - W.Jc[c] != 1 || W.Ir[W.Jc[c]] != c || W.Pr[W.Jc[c]] != 1.0) return false;
  }
  return true;
}

// How a block of vectors is projected: constraint cuts the vectors among
// up to constraintThreads threads (the solves with R, and the whole
// projection of a vector where a row of A holds several entries); tiles
// (tileBlocks) cuts A's columns among up to tileThreads for the products
// with A of all vectors at once, where rowsDistinct (constraintRowsDistinct)
// says that no row of A holds two entries; identity, set only with
// rowsDistinct, that W is the identity (isIdentity), whose product is then
// not made.
struct ProjectionPlan {
  parallel::Blocks constraint;
  int constraintThreads = 1;
  parallel::Blocks tiles;
  int tileThreads = 1;
  bool rowsDistinct = false;
  bool identity = false;
};

// Y = P*W*P*X for the columns columns of X (column-major, W.rows rows), each
// column the bits of projectedSymProduct on it, and the product with W the
// block product (CSRsymm_MatMult_CAB_double_tril_blocks). Where no row of A
// holds two entries, each projection reads A once for all columns: the
// vector call's kernels run on blocks of A's columns, so each sum of A'*x
// is made on one thread in the vector call's order and each value of
// x - A*c is changed by at most one subtraction, the bits the vector
// call's; and Y holds each step in turn, so that u and v are not read,
// and with projection.identity the product is Y + 0 (the product's sum of
// parts from 0), so that w.blocks is not read either. Otherwise each
// column is projected on one thread as there. The buffers of w hold
// columns times their length there; blocks holds blockWorkLength(plan,
// W.rows, columns), or for a float Y blockWorkLengthSingle. X and Y are
// doubles or floats (In, Out), rounded as projectedSymProduct rounds, so
// that each column has its bits there too.
template <class Index, class In, class Out>
void projectedSymProductBlock(const SparseArrays<Index> &W, const SparseArrays<Index> &A,
                              const SparseArrays<Index> &R, const In *X, std::size_t columns,
                              const ProjectionWork<Out> &w, const SymmetricBlocks &plan,
                              int threads, const ProjectionPlan &projection, Out *Y) {
  const std::size_t n = static_cast<std::size_t>(W.rows), k = static_cast<std::size_t>(A.cols);
  const parallel::Blocks &constraint = projection.constraint;
  const parallel::Blocks &tiles = projection.tiles;
  const auto eachColumn = [&](const auto &task) {
    parallel::runBlocks(constraint.count, projection.constraintThreads, [&](int block) {
      for (std::size_t j = constraint.bounds[block]; j < constraint.bounds[block + 1]; ++j) task(j);
    });
  };
  const auto project = [&](const auto *in, double *a, double *b, double *c, Out *out) {
    eachColumn([&](std::size_t j) {
      removeConstraintPart(A, R, in + j * n, a + j * k, b + j * k, c + j * k, out + j * n);
    });
  };
  const auto projectByTiles = [&](const auto *in, double *a, double *b, double *c, Out *out) {
    // a block of constraints at a time for each vector in turn, through the
    // vector call's kernels on that block's columns of A: a vector's entries
    // of a block lie in a few runs of rows, which the caches follow; all
    // vectors at once would be too many runs
    const auto eachTileBlock = [&](const auto &task) {
      parallel::runBlocks(tiles.count, projection.tileThreads, [&](int block) {
        const std::size_t first = tiles.bounds[block], end = tiles.bounds[block + 1];
        for (std::size_t j = 0; j < columns; ++j) task(j, first, end);
      });
    };
    eachTileBlock([&](std::size_t j, std::size_t first, std::size_t end) {
      projection_detail::transposeProduct<Index>(A.rows, static_cast<Index>(end - first),
                                                 A.Pr + A.Jc[first], A.Ir, A.Jc + first, in + j * n,
                                                 a + j * k + first);
    });
    eachColumn([&](std::size_t j) {
      CSR_VecTriangSlvLD_CAB_double<Index>(R.rows, R.Pr, R.Ir, R.Jc, a + j * k, b + j * k);
      CSC_VecTriangSlvUD_CAB_double<Index>(R.rows, R.Pr, R.Ir, R.Jc, b + j * k, c + j * k);
      if (static_cast<const void *>(in) != static_cast<const void *>(out))
        projection_detail::copyValues(in + j * n, n, out + j * n);
    });
    // no row in two constraints: the blocks write disjoint rows
    eachTileBlock([&](std::size_t j, std::size_t first, std::size_t end) {
      projection_detail::subtractProduct<Index>(A.rows, static_cast<Index>(end - first), A.Pr, A.Ir,
                                                A.Jc + first, c + j * k + first, out + j * n);
    });
  };
  // Y holds each step in turn: the projected X, the product (which reads
  // its input into w.blocks before it writes), and that projected in place
  // (each value read before it is changed), so that no n x b buffer is
  // needed beside the result
  if (projection.rowsDistinct) {
    projectByTiles(X, w.t1, w.t2, w.t3, Y);
    if (projection.identity) {
      eachColumn([&](std::size_t j) {
        for (Out *y = Y + j * n, *end = y + n; y != end; ++y) *y += 0.0;
      });
    } else {
      projection_detail::symmetricBlockProduct(plan, threads, W, columns, Y, w.blocks, Y);
    }
    projectByTiles(Y, w.t4, w.t5, w.t6, Y);
    return;
  }
  project(X, w.t1, w.t2, w.t3, w.u);
  projection_detail::symmetricBlockProduct(plan, threads, W, columns, w.u, w.blocks, w.v);
  project(w.v, w.t4, w.t5, w.t6, Y);
}

}  // namespace pixgraph

#endif
