// Gateway of projected_sym_product: y = projected_sym_product(x, W, A, R)
// returns P*W*P*x, W symmetric and stored as its lower triangle, P the
// projector onto the complement of the columns of A and R the triangular
// factor of A (A'*A = R'*R); for an n x b X, the n x b P*W*P*X, each column
// the bits of the vector call on it. projected_sym_product(X, W, A, R, Y,
// first), without an output, writes the same bits into Y(:, first:first+b-1)
// in Y's own storage instead of a new array. Every input is checked against
// what the product reads before anything is created or written; the eight
// work buffers (nine when the product with W is shared among threads or
// takes a block) are freed before the call returns, on its out-of-memory
// exit too. A block's product with an identity W is its input, not made
// where each node lies in at most one constraint (Q*I*Q, the projector
// alone): then the ninth buffer holds only the n values of that test.
// x and Y may be single as well as double (a solver's basis held in single
// precision): the result has x's class, or Y's, and the kernel holds the
// values of n rows between its steps in that precision, every sum in double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// The target of the form that writes into Y (input 5): Y(:, first) onward, b
// columns of n rows, in Y's own storage (double or single), which no other
// input may share, but for x (input 1) that is those very columns (a slice
// of them, of Y's class): every step reads all of its input before it
// writes the next, so x is read whole before its values are overwritten. A
// solver then projects a block in the place it holds in its basis.
void *targetColumns(const mxArray *const prhs[], std::size_t n, std::size_t b) {
  const mxArray *Y = prhs[4];
  pixgraph::requireFullRealMatrix(Y, "projected_sym_product:input", "Y (input 5)");
  const double first = pixgraph::readNumber(prhs[5], "projected_sym_product:input",
                                            "first (input 6)");
  pixgraph::requireColumnsFit(Y, n, b, first, "projected_sym_product:size", "Y (input 5)",
                              "first (input 6)");
  void *target = static_cast<char *>(mxGetData(Y)) +
                 (static_cast<std::size_t>(first) - 1) * n * mxGetElementSize(Y);
  for (int k = 0; k < 4; ++k) {
    if (k == 0 && mxGetData(prhs[0]) == target && mxGetClassID(prhs[0]) == mxGetClassID(Y))
      continue;
    if (pixgraph::shareStorage(Y, prhs[k])) {
      mexErrMsgIdAndTxt("projected_sym_product:shared",
                        "Y (input 5) must not share its storage with input %d%s; pass a copy.",
                        k + 1, k == 0 ? " but as the very columns written" : "");
    }
  }
  return target;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 4, "projected_sym_product:nargin",
                          "projected_sym_product needs four inputs, x, W, A and R");
  const bool into = nrhs >= 6;
  if (nrhs == 5 || nrhs > 6 || (into && nlhs > 0)) {
    mexErrMsgIdAndTxt("projected_sym_product:nargin",
                      "projected_sym_product takes x, W, A and R, and returns the product, or "
                      "those and Y and first, and writes it into Y; got %d input(s) and %d "
                      "output(s).",
                      nrhs, nlhs);
  }
  // Class checks first, so that every later read is of the form it expects;
  // the imaginary parts of a double x are not read, a single x is a real
  // matrix.
  const mxArray *xIn = prhs[0];
  const char *const inputId = "projected_sym_product:input";
  if (xIn == nullptr || !(mxIsDouble(xIn) || mxIsSingle(xIn)) || mxIsSparse(xIn))
    mexErrMsgIdAndTxt(inputId, "x (input 1) must be a full double or single array.");
  const bool xSingle = mxIsSingle(xIn);
  if (xSingle) pixgraph::requireFullRealMatrix(xIn, inputId, "x (input 1)");
  pixgraph::requireSparseDouble(prhs[1], inputId, "W (input 2)");
  pixgraph::requireSparseDouble(prhs[2], inputId, "A (input 3)");
  pixgraph::requireSparseDouble(prhs[3], inputId, "R (input 4)");
  const Arrays W = arraysOf(prhs[1]), A = arraysOf(prhs[2]), R = arraysOf(prhs[3]);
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

  mxArray *y = nullptr;
  void *out = nullptr;
  bool outSingle = xSingle;
  if (into) {
    out = targetColumns(prhs, n, vectors);
    outSingle = mxIsSingle(prhs[4]);
  } else {
    y = mxCreateNumericMatrix(W.rows, static_cast<mwSize>(vectors),
                              xSingle ? mxSINGLE_CLASS : mxDOUBLE_CLASS, mxREAL);
    if (y == nullptr) {
      mexErrMsgIdAndTxt("projected_sym_product:outOfMemory",
                        "Not enough memory for the %llu x %llu result.", wide(n), wide(vectors));
    }
    out = mxGetData(y);
  }
  const pixgraph::SymmetricSize size = pixgraph::symmetricSize<mwIndex>(W.rows, W.Jc);
  // the host asked once for the product and both projections
  pixgraph::HostThreads host;
  const int threads =
      pixgraph::callThreads(size.work, size.count, pixgraph::kSymmetricGrain, host);
  const pixgraph::SymmetricBlocks plan =
      pixgraph::planSymmetricBlocks<mwIndex>(W.rows, W.Ir, W.Jc, false, threads);
  pixgraph::ProjectionPlan projection;
  projection.constraint = pixgraph::constraintBlocks(A, R, vectors);
  projection.tiles = pixgraph::tileBlocks(A, vectors);
  int productThreads = threads;
  if (vectors > 1) {
    const pixgraph::SymmetricSize product = pixgraph::blockProductSize(plan, vectors);
    productThreads =
        pixgraph::callThreads(product.work, product.count, pixgraph::kSymmetricGrain, host);
    projection.constraintThreads =
        pixgraph::callThreads(projection.constraint.work, projection.constraint.count,
                              pixgraph::kConstraintGrain, host);
    projection.tileThreads = pixgraph::callThreads(
        projection.tiles.work, projection.tiles.count, pixgraph::kConstraintGrain, host);
  }
  // Each buffer of the vector form once for every vector: the six of k
  // values and the product's first, then, where the block form does not
  // work in the result itself, u and v (of the result's class; lengths in
  // doubles).
  const std::size_t nb = pixgraph::saturatingProduct(n, vectors);
  const std::size_t kb = pixgraph::saturatingProduct(k, vectors);
  const std::size_t nbLength = outSingle ? pixgraph::doublesOfFloats(nb) : nb;
  double *t1 = nullptr, *t3 = nullptr, *t2 = nullptr, *t4 = nullptr, *t5 = nullptr, *t6 = nullptr,
         *blocks = nullptr, *u = nullptr, *v = nullptr;
  double **buffers[] = {&t1, &t3, &t2, &t4, &t5, &t6, &blocks, &u, &v};
  const std::size_t blocksLength =
      vectors > 1 ? (outSingle ? pixgraph::blockWorkLengthSingle(plan, n, vectors)
                               : pixgraph::blockWorkLength(plan, n, vectors))
                  : (outSingle ? plan.singleWorkLength() : plan.workLength());
  // a block's product with the identity is not made where the projections
  // work in the result (rowsDistinct): its buffer is then only the n values
  // that the test of A's rows needs
  const bool identity = vectors > 1 && pixgraph::isIdentity(W);
  std::size_t lengths[] = {kb, kb, kb, kb, kb, kb, identity ? n : blocksLength, nbLength, nbLength};
  const auto take = [&](int b) {
    // One element at least, so that a null result always means no memory.
    *buffers[b] = pixgraph::workDoubles(lengths[b] > 0 ? lengths[b] : 1);
    if (*buffers[b] != nullptr) return;
    for (int t = 0; t < b; ++t)
      if (*buffers[t] != nullptr) mxFree(*buffers[t]);
    if (y != nullptr) mxDestroyArray(y);
    mexErrMsgIdAndTxt("projected_sym_product:outOfMemory",
                      "Not enough memory for the work buffers (%llu and %llu values).", wide(nb),
                      wide(kb));
  };
  for (int b = 0; b < 6; ++b) take(b);
  if (lengths[6] > 0) take(6);
  if (vectors > 1) {
    // The product's buffer (a copy of a column or X by rows beside the
    // parts: n values at least) is free until the product writes it; the
    // target columns are not written before the product is made
    projection.rowsDistinct = pixgraph::constraintRowsDistinct(A, blocks);
    projection.identity = identity && projection.rowsDistinct;
    if (identity && !projection.rowsDistinct && blocksLength > n) {
      // the product is made after all: its whole buffer
      mxFree(blocks);
      blocks = nullptr;
      lengths[6] = blocksLength;
      take(6);
    }
  }
  // u and v only where the block form does not work in the result itself
  if (vectors > 1 && projection.rowsDistinct) lengths[7] = lengths[8] = 1;
  take(7);
  take(8);

  // The kernel for the classes of x and of the result.
  const auto product = [&](const auto *x, auto *result) {
    using Out = std::remove_pointer_t<decltype(result)>;
    const pixgraph::ProjectionWork<Out> work = {
        t1, t3, t2, reinterpret_cast<Out *>(u), reinterpret_cast<Out *>(v), t4, t5, t6, blocks};
    if (vectors == 1) {
      pixgraph::projectedSymProduct(W, A, R, x, work, plan, threads, result);
    } else {
      pixgraph::projectedSymProductBlock(W, A, R, x, vectors, work, plan, productThreads,
                                         projection, result);
    }
  };
  pixgraph::onRealElements(xSingle, mxGetData(xIn), [&](const auto *x) {
    pixgraph::onRealElements(outSingle, out, [&](auto *result) { product(x, result); });
  });
  for (double **buffer : buffers)
    if (*buffer != nullptr) mxFree(*buffer);
  if (!into) plhs[0] = y;
}
