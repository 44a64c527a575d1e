// Host-free core of projected_sym_product: y = P*W*P*x with the projector
// P = I - A*inv(A'*A)*A' onto the complement of the columns of A, applied
// through the triangular factor R of A (A'*A = R'*R) without forming A'*A.
// The product with W is shared among threads (symmetric_blocks.h). The
// products with A and the solves with R, a small part of the work of one
// vector, stay on the calling thread; the columns of a block of vectors are
// shared among threads, each column projected on one.
#ifndef PIXGRAPH_OPERATORS_PROJECTED_SYM_PRODUCT_KERNEL_H
#define PIXGRAPH_OPERATORS_PROJECTED_SYM_PRODUCT_KERNEL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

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
// own, blocks, of the plan's work length (null when that is 0).
struct ProjectionWork {
  double *t1, *t3, *t2, *u, *v, *t4, *t5, *t6;
  double *blocks = nullptr;
};

// out = in - A*inv(R'*R)*A'*in for the n values of in, through a = A'*in,
// R'*b = a and R*c = b; the subtraction works on a copy, so in is unchanged.
template <class Index>
void removeConstraintPart(const SparseArrays<Index> &A, const SparseArrays<Index> &R,
                          const double *in, double *a, double *b, double *c, double *out) {
  CSR_VecMult_CAB_double<Index>(A.rows, A.cols, A.Pr, A.Ir, A.Jc, in, a);
  CSR_VecTriangSlvLD_CAB_double<Index>(R.rows, R.Pr, R.Ir, R.Jc, a, b);
  CSC_VecTriangSlvUD_CAB_double<Index>(R.rows, R.Pr, R.Ir, R.Jc, b, c);
  std::copy(in, in + A.rows, out);
  CSC_VecMult_CaABC_double<Index>(A.rows, A.cols, -1.0, A.Pr, A.Ir, A.Jc, c, out);
}

// y = P*W*P*x for W of order W.rows stored as its lower triangle, A with
// W.rows rows and R of A's column count, its diagonal the last entry of each
// column; x and y have W.rows values. plan is planSymmetricBlocks of W.
template <class Index>
void projectedSymProduct(const SparseArrays<Index> &W, const SparseArrays<Index> &A,
                         const SparseArrays<Index> &R, const double *x, const ProjectionWork &w,
                         const SymmetricBlocks &plan, int threads, double *y) {
  removeConstraintPart(A, R, x, w.t1, w.t2, w.t3, w.u);
  CSRsymm_VecMult_CAB_double_tril_blocks<Index>(plan, threads, W.rows, W.Pr, W.Ir, W.Jc, w.u,
                                                w.blocks, w.v);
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
// W.rows, columns).
template <class Index>
void projectedSymProductBlock(const SparseArrays<Index> &W, const SparseArrays<Index> &A,
                              const SparseArrays<Index> &R, const double *X, std::size_t columns,
                              const ProjectionWork &w, const SymmetricBlocks &plan, int threads,
                              const ProjectionPlan &projection, double *Y) {
  const std::size_t n = static_cast<std::size_t>(W.rows), k = static_cast<std::size_t>(A.cols);
  const parallel::Blocks &constraint = projection.constraint;
  const parallel::Blocks &tiles = projection.tiles;
  const auto eachColumn = [&](const auto &task) {
    parallel::runBlocks(constraint.count, projection.constraintThreads, [&](int block) {
      for (std::size_t j = constraint.bounds[block]; j < constraint.bounds[block + 1]; ++j) task(j);
    });
  };
  const auto project = [&](const double *in, double *a, double *b, double *c, double *out) {
    eachColumn([&](std::size_t j) {
      removeConstraintPart(A, R, in + j * n, a + j * k, b + j * k, c + j * k, out + j * n);
    });
  };
  const auto projectByTiles = [&](const double *in, double *a, double *b, double *c,
                                  double *out) {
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
      CSR_VecMult_CAB_double<Index>(A.rows, static_cast<Index>(end - first), A.Pr + A.Jc[first],
                                    A.Ir, A.Jc + first, in + j * n, a + j * k + first);
    });
    eachColumn([&](std::size_t j) {
      CSR_VecTriangSlvLD_CAB_double<Index>(R.rows, R.Pr, R.Ir, R.Jc, a + j * k, b + j * k);
      CSC_VecTriangSlvUD_CAB_double<Index>(R.rows, R.Pr, R.Ir, R.Jc, b + j * k, c + j * k);
      if (in != out) std::copy(in + j * n, in + (j + 1) * n, out + j * n);
    });
    // no row in two constraints: the blocks write disjoint rows
    eachTileBlock([&](std::size_t j, std::size_t first, std::size_t end) {
      CSC_VecMult_CaABC_double<Index>(A.rows, static_cast<Index>(end - first), -1.0, A.Pr, A.Ir,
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
        for (double *y = Y + j * n, *end = y + n; y != end; ++y) *y += 0.0;
      });
    } else {
      CSRsymm_MatMult_CAB_double_tril_blocks<Index>(plan, threads, W.rows, columns, W.Pr, W.Ir,
                                                    W.Jc, Y, w.blocks, Y);
    }
    projectByTiles(Y, w.t4, w.t5, w.t6, Y);
    return;
  }
  project(X, w.t1, w.t2, w.t3, w.u);
  CSRsymm_MatMult_CAB_double_tril_blocks<Index>(plan, threads, W.rows, columns, W.Pr, W.Ir, W.Jc,
                                                w.u, w.blocks, w.v);
  project(w.v, w.t4, w.t5, w.t6, Y);
}

}  // namespace pixgraph

#endif
