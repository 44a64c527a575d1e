// Gateway of sym_row_sums: d = sym_row_sums(W) returns the row sums of the
// symmetric sparse matrix whose lower triangle W holds, without forming the
// upper half; a full input goes to the host's own sum(W, 2). Host calls go
// through the checked wrappers. A large W is shared among threads in fixed
// column blocks (symmetric_blocks.h).
#include <cstddef>

#include "mex.h"
#include "mex_util/checked.h"
#include "mex_util/inputs.h"
#include "mex_util/symmetric_call.h"
#include "operators/sym_row_sums_kernel.h"

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 1, "sym_row_sums:nargin",
                          "sym_row_sums needs one input, the symmetric matrix W");
  const mxArray *W = prhs[0];
  if (mxIsSparseChecked(W)) {
    const std::size_t n = mxGetMChecked(W);
    const double *values = mxGetPrChecked(W);
    const mwIndex *rows = mxGetIrChecked(W);
    const mwIndex *starts = mxGetJcChecked(W);
    // The sums walk n columns of W.
    pixgraph::requireSquare(n, mxGetNChecked(W), "sym_row_sums:size", "A sparse W (input 1)");
    mxArray *d = mxCreateDoubleMatrixChecked(static_cast<mexutil_size>(n), 1, mxREAL);
    if (d == nullptr) {
      mexErrMsgIdAndTxt("sym_row_sums:outOfMemory", "Not enough memory for the %llu x 1 result.",
                        static_cast<unsigned long long>(n));
    }
    double *sums = mxGetPrChecked(d);
    const pixgraph::SymmetricCall call = pixgraph::prepareSymmetricCall(
        static_cast<mwIndex>(n), rows, starts, true, d, "sym_row_sums:outOfMemory", "the sums");
    pixgraph::symRowSumsBlocks<mwIndex>(call.plan, call.threads, sums, rows, starts, values,
                                        static_cast<mwIndex>(n), call.work);
    if (call.work != nullptr) mxFree(call.work);
    plhs[0] = d;
    return;
  }

  // Destroyed on every way out, also when the host's sum runs out of memory
  // or refuses W, and its error ends the call inside mexCallMATLAB.
  struct DestroyedOnExit {
    mxArray *array;
    ~DestroyedOnExit() { mxDestroyArray(array); }
  } two{mxCreateDoubleScalarChecked(2)};
  if (two.array == nullptr) {
    mexErrMsgIdAndTxt("sym_row_sums:outOfMemory", "Not enough memory to call sum(W, 2).");
  }
  // The host's sum reads its inputs only.
  mxArray *args[] = {const_cast<mxArray *>(W), two.array};
  const int status = mexCallMATLABChecked(1, plhs, 2, args, "sum");
  if (status != 0) mexErrMsgIdAndTxt("sym_row_sums:sum", "sum(W, 2) failed on the full input W.");
}
