// Gateway of lower_sym_product: y = lower_sym_product(x, W) returns W*x for
// the symmetric sparse matrix whose lower triangle, diagonal included, is W;
// Y = lower_sym_product(X, W) for an n x b X returns the n x b W*X in one
// pass over W, each column the bits of the vector call on it. Reads go
// through the checked wrappers; inputs that would make the product read
// outside an array are refused before the output is created. A large W is
// shared among threads in fixed column blocks (symmetric_blocks.h).
#include <cstddef>

#include "mex.h"
#include "mex_util/checked.h"
#include "mex_util/symmetric_call.h"

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 2) {
    mexErrMsgIdAndTxt("lower_sym_product:nargin",
                      "lower_sym_product needs two inputs, the vector x and the lower triangle W "
                      "of a symmetric sparse matrix; got %d.",
                      nrhs);
  }
  const mxArray *xIn = prhs[0], *W = prhs[1];
  const double *x = mxGetPrChecked(xIn);
  const double *values = mxGetPrChecked(W);
  const mwIndex *rows = mxGetIrChecked(W);
  const mwIndex *starts = mxGetJcChecked(W);
  const std::size_t n = mxGetMChecked(W);

  if (mxIsSparseChecked(xIn)) {
    mexErrMsgIdAndTxt("lower_sym_product:input",
                      "x (input 1) must be a full double array; got a sparse one.");
  }
  // The product walks n columns of W and their rows, all below n.
  const std::size_t columns = mxGetNChecked(W);
  if (n > columns) {
    mexErrMsgIdAndTxt("lower_sym_product:size",
                      "W (input 2) must be the n x n lower triangle of a symmetric matrix; got "
                      "%llu rows and only %llu columns.",
                      static_cast<unsigned long long>(n), static_cast<unsigned long long>(columns));
  }
  const std::size_t length = mxGetNumberOfElementsChecked(xIn);
  if (length < n) {
    mexErrMsgIdAndTxt("lower_sym_product:size",
                      "x (input 1) must hold at least as many values as W (input 2) has rows, "
                      "%llu; got %llu.",
                      static_cast<unsigned long long>(n), static_cast<unsigned long long>(length));
  }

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
