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

// Y = P*W*P*X for the columns columns of X (column-major, W.rows rows), each
// column the bits of projectedSymProduct on it: each column is projected on
// one thread as there, the blocks of columns of constraint (constraintBlocks)
// shared among up to constraintThreads threads, and the product with W is
// the block product (CSRsymm_MatMult_CAB_double_tril_blocks). The buffers of
// w hold columns times their length there; blocks holds
// blockWorkLength(plan, W.rows, columns).
template <class Index>
void projectedSymProductBlock(const SparseArrays<Index> &W, const SparseArrays<Index> &A,
                              const SparseArrays<Index> &R, const double *X, std::size_t columns,
                              const ProjectionWork &w, const SymmetricBlocks &plan, int threads,
                              const parallel::Blocks &constraint, int constraintThreads,
                              double *Y) {
  const std::size_t n = static_cast<std::size_t>(W.rows), k = static_cast<std::size_t>(A.cols);
  const auto project = [&](const double *in, double *a, double *b, double *c, double *out) {
    parallel::runBlocks(constraint.count, constraintThreads, [&](int block) {
      for (std::size_t j = constraint.bounds[block]; j < constraint.bounds[block + 1]; ++j)
        removeConstraintPart(A, R, in + j * n, a + j * k, b + j * k, c + j * k, out + j * n);
    });
  };
  project(X, w.t1, w.t2, w.t3, w.u);
  CSRsymm_MatMult_CAB_double_tril_blocks<Index>(plan, threads, W.rows, columns, W.Pr, W.Ir, W.Jc,
                                                w.u, w.blocks, w.v);
  project(w.v, w.t4, w.t5, w.t6, Y);
}

}  // namespace pixgraph

#endif
