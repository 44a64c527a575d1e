// Gateway of projected_sym_product: y = projected_sym_product(x, W, A, R)
// returns P*W*P*x, W symmetric and stored as its lower triangle, P the
// projector onto the complement of the columns of A and R the triangular
// factor of A (A'*A = R'*R); for an n x b X, the n x b P*W*P*X, each column
// the bits of the vector call on it. Every input is checked against what the
// product reads before anything is created; the eight work buffers (nine
// when the product with W is shared among threads or takes a block) are
// freed before the call returns, on its out-of-memory exit too.
#include <cstddef>

#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/symmetric_call.h"
#include "mex_util/thread_count.h"
#include "operators/projected_sym_product_kernel.h"

namespace {

using Arrays = pixgraph::SparseArrays<mwIndex>;

unsigned long long wide(std::size_t v) { return static_cast<unsigned long long>(v); }

Arrays arraysOf(const mxArray *a) {
  return {static_cast<mwIndex>(mxGetM(a)), static_cast<mwIndex>(mxGetN(a)), mxGetPr(a), mxGetIr(a),
          mxGetJc(a)};
}

// The backward solve divides by the last entry of each column of R, so every
// column must end with its diagonal; with rows ascending, R is then upper
// triangular and the forward solve finds every diagonal too.
void requireDiagonalLast(const Arrays &R) {
  for (mwIndex c = 0; c < R.cols; ++c) {
    if (R.Jc[c + 1] <= R.Jc[c] || R.Ir[R.Jc[c + 1] - 1] != c) {
      mexErrMsgIdAndTxt("projected_sym_product:triangular",
                        "R (input 4) must be upper triangular with every diagonal entry stored, "
                        "the last entry of its column; column %llu is not.",
                        wide(static_cast<std::size_t>(c) + 1));
    }
  }
}

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 4, "projected_sym_product:nargin",
                          "projected_sym_product needs four inputs, x, W, A and R");
  // Class checks first, so that every later read is of the form it expects;
  // imaginary parts are not read.
  const mxArray *xIn = prhs[0];
  const char *const inputId = "projected_sym_product:input";
  pixgraph::requireFullDouble(xIn, inputId, "x (input 1)", pixgraph::Parts::realOrComplex);
  pixgraph::requireSparseDouble(prhs[1], inputId, "W (input 2)");
  pixgraph::requireSparseDouble(prhs[2], inputId, "A (input 3)");
  pixgraph::requireSparseDouble(prhs[3], inputId, "R (input 4)");
  const Arrays W = arraysOf(prhs[1]), A = arraysOf(prhs[2]), R = arraysOf(prhs[3]);
  const double *x = mxGetPr(xIn);
  const std::size_t n = static_cast<std::size_t>(W.rows);
  const std::size_t k = static_cast<std::size_t>(A.cols);

  pixgraph::requireSquare(n, static_cast<std::size_t>(W.cols), "projected_sym_product:size",
                          "W (input 2), the lower triangle of a symmetric matrix,");
  pixgraph::requireValues(xIn, n, "projected_sym_product:size", "x (input 1)",
                          "as many as W (input 2) has rows");
  if (A.rows != W.rows) {
    mexErrMsgIdAndTxt("projected_sym_product:size",
                      "A (input 3) must have as many rows as W (input 2), %llu; got %llu.", wide(n),
                      wide(static_cast<std::size_t>(A.rows)));
  }
  if (R.rows != A.cols || R.cols != A.cols) {
    mexErrMsgIdAndTxt("projected_sym_product:size",
                      "R (input 4) must be k x k for the k = %llu columns of A (input 3); got "
                      "%llu x %llu.",
                      wide(k), wide(static_cast<std::size_t>(R.rows)),
                      wide(static_cast<std::size_t>(R.cols)));
  }
  requireDiagonalLast(R);

  // An n x b matrix is b vectors, each multiplied as alone; anything else is
  // one vector, read flat.
  const std::size_t vectors =
      pixgraph::productColumns(n, mxGetNumberOfDimensions(xIn), mxGetM(xIn), mxGetN(xIn));

  mxArray *y = mxCreateDoubleMatrix(W.rows, static_cast<mwSize>(vectors), mxREAL);
  if (y == nullptr) {
    mexErrMsgIdAndTxt("projected_sym_product:outOfMemory",
                      "Not enough memory for the %llu x %llu result.", wide(n), wide(vectors));
  }
  const pixgraph::SymmetricSize size = pixgraph::symmetricSize<mwIndex>(W.rows, W.Jc);
  const int threads = pixgraph::callThreads(size.work, size.count, pixgraph::kSymmetricGrain);
  const pixgraph::SymmetricBlocks plan =
      pixgraph::planSymmetricBlocks<mwIndex>(W.rows, W.Ir, W.Jc, false, threads);
  pixgraph::ProjectionPlan projection;
  projection.constraint = pixgraph::constraintBlocks(A, R, vectors);
  projection.tiles = pixgraph::tileBlocks(A, vectors);
  if (vectors > 1) {
    projection.constraintThreads = pixgraph::callThreads(
        projection.constraint.work, projection.constraint.count, pixgraph::kConstraintGrain);
    projection.tileThreads = pixgraph::callThreads(projection.tiles.work, projection.tiles.count,
                                                   pixgraph::kConstraintGrain);
    // the result is free until the product writes it
    projection.rowsDistinct = pixgraph::constraintRowsDistinct(A, mxGetPr(y));
  }
  // Each buffer of the vector form once for every vector.
  const std::size_t nb = pixgraph::saturatingProduct(n, vectors);
  const std::size_t kb = pixgraph::saturatingProduct(k, vectors);
  pixgraph::ProjectionWork work;
  double **buffers[] = {&work.t1, &work.t3, &work.t2, &work.u,     &work.v,
                        &work.t4, &work.t5, &work.t6, &work.blocks};
  const std::size_t blocksLength =
      vectors > 1 ? pixgraph::blockWorkLength(plan, n, vectors) : plan.workLength();
  // u and v only where the block form does not work in the result itself
  const std::size_t uv = vectors == 1 || !projection.rowsDistinct ? nb : 1;
  const std::size_t lengths[] = {kb, kb, kb, uv, uv, kb, kb, kb, blocksLength};
  const int bufferCount = blocksLength > 0 ? 9 : 8;
  for (int b = 0; b < bufferCount; ++b) {
    // One element at least, so that a null result always means no memory.
    *buffers[b] = pixgraph::workDoubles(lengths[b] > 0 ? lengths[b] : 1);
    if (*buffers[b] == nullptr) {
      for (int taken = 0; taken < b; ++taken) mxFree(*buffers[taken]);
      mxDestroyArray(y);
      mexErrMsgIdAndTxt("projected_sym_product:outOfMemory",
                        "Not enough memory for the work buffers (%llu and %llu values).", wide(nb),
                        wide(kb));
    }
  }

  if (vectors == 1) {
    pixgraph::projectedSymProduct(W, A, R, x, work, plan, threads, mxGetPr(y));
  } else {
    pixgraph::projectedSymProductBlock(W, A, R, x, vectors, work, plan, threads, projection,
                                       mxGetPr(y));
  }
  for (int b = 0; b < bufferCount; ++b) mxFree(*buffers[b]);
  plhs[0] = y;
}
