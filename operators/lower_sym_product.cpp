// Gateway of lower_sym_product: y = lower_sym_product(x, W) returns W*x for
// the symmetric sparse matrix whose lower triangle, diagonal included, is W;
// Y = lower_sym_product(X, W) for an n x b X returns the n x b W*X, groups
// of columns in one pass over W each, each column the bits of the vector
// call on it. Reads go through the checked wrappers; inputs that would make
// the product read outside an array are refused before the output is
// created. A large W is shared among threads in fixed column blocks, a block
// of vectors also by its columns (symmetric_blocks.h).
#include <cstddef>

#include "mex.h"
#include "mex_util/checked.h"
#include "mex_util/inputs.h"
#include "mex_util/symmetric_call.h"

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 2, "lower_sym_product:nargin",
                          "lower_sym_product needs two inputs, the vector x and the lower triangle "
                          "W of a symmetric sparse matrix");
  const mxArray *xIn = prhs[0], *W = prhs[1];
  const double *x = mxGetPrChecked(xIn);
  const double *values = mxGetPrChecked(W);
  const mwIndex *rows = mxGetIrChecked(W);
  const mwIndex *starts = mxGetJcChecked(W);
  const std::size_t n = mxGetMChecked(W);

  // x is double already (mxGetPrChecked); its imaginary part is not read.
  using pixgraph::CheckedCalls;
  pixgraph::requireFullDouble<CheckedCalls>(xIn, "lower_sym_product:input", "x (input 1)",
                                            pixgraph::Parts::realOrComplex);
  // The product walks n columns of W and their rows, all below n.
  pixgraph::requireSquare(n, mxGetNChecked(W), "lower_sym_product:size",
                          "W (input 2), the lower triangle of a symmetric matrix,");
  pixgraph::requireValues<CheckedCalls>(xIn, n, "lower_sym_product:size", "x (input 1)",
                                        "as many as W (input 2) has rows");

  // An n x b matrix is b vectors, each multiplied as alone; anything else is
  // one vector, read flat.
  const std::size_t vectors = pixgraph::productColumns(n, mxGetNumberOfDimensionsChecked(xIn),
                                                       mxGetMChecked(xIn), mxGetNChecked(xIn));

  mxArray *y = mxCreateDoubleMatrixChecked(static_cast<mexutil_size>(n),
                                           static_cast<mexutil_size>(vectors), mxREAL);
  if (y == nullptr) {
    mexErrMsgIdAndTxt("lower_sym_product:outOfMemory",
                      "Not enough memory for the %llu x %llu result.",
                      static_cast<unsigned long long>(n), static_cast<unsigned long long>(vectors));
  }
  double *out = mxGetPrChecked(y);
  const pixgraph::SymmetricCall call =
      pixgraph::prepareSymmetricCall(static_cast<mwIndex>(n), rows, starts, false, y,
                                     "lower_sym_product:outOfMemory", "the product", vectors);
  if (vectors == 1) {
    pixgraph::CSRsymm_VecMult_CAB_double_tril_blocks<mwIndex>(
        call.plan, call.threads, static_cast<mwIndex>(n), values, rows, starts, x, call.work, out);
  } else {
    pixgraph::CSRsymm_MatMult_CAB_double_tril_blocks<mwIndex>(
        call.plan, call.threads, static_cast<mwIndex>(n), vectors, values, rows, starts, x,
        call.work, out);
  }
  if (call.work != nullptr) mxFree(call.work);
  plhs[0] = y;
}
