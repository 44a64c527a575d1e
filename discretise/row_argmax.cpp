// Gateway of row_argmax: idx = row_argmax(X) gives, for every row of the real
// double matrix X, the 1-based column of its largest value as an int32
// column vector; ties go to the lowest column and NaN never wins.
#include <cstddef>
#include <cstdint>

#include "discretise/row_argmax_kernel.h"
#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 1, "row_argmax:nargin",
                          "row_argmax needs one input, the score matrix X");
  const mxArray *X = prhs[0];
  pixgraph::requireFullDouble(X, "row_argmax:input",
                              "X (input 1), one row per item and one column per class,");
  const std::size_t M = mxGetM(X);
  const std::size_t N = mxGetN(X);
  if (N == 0) {
    mexErrMsgIdAndTxt("row_argmax:noColumns",
                      "X (input 1) has no columns: every row needs at least one class to choose "
                      "from.");
  }
  // The result holds column numbers as int32 values.
  if (M > 0 && N > 2147483647u) {
    mexErrMsgIdAndTxt("row_argmax:tooLarge",
                      "X (input 1) has %llu columns; int32 indices allow at most 2147483647.",
                      static_cast<unsigned long long>(N));
  }

  // An empty X needs no running maximum, and a host may answer a request for
  // no bytes with null.
  double *runMax = nullptr;
  if (M > 0) {
    runMax = static_cast<double *>(mxCalloc(M, sizeof(double)));
    if (runMax == nullptr) {
      mexErrMsgIdAndTxt("row_argmax:outOfMemory",
                        "Not enough memory for the running maximum of %llu rows.",
                        static_cast<unsigned long long>(M));
    }
  }
  const mwSize dims[1] = {static_cast<mwSize>(M)};
  mxArray *idx = mxCreateNumericArray(1, dims, mxINT32_CLASS, mxREAL);
  if (idx == nullptr) {
    if (runMax != nullptr) mxFree(runMax);
    mexErrMsgIdAndTxt("row_argmax:outOfMemory", "Not enough memory for the %llu x 1 result.",
                      static_cast<unsigned long long>(M));
  }
  plhs[0] = idx;
  const pixgraph::parallel::Blocks blocks = pixgraph::rowArgmaxBlocks(M, N);
  const int threads =
      pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kStreamingGrain);
  pixgraph::rowArgmax<std::size_t>(blocks, threads, mxGetPr(X), M, N, runMax,
                                   static_cast<std::int32_t *>(mxGetData(idx)));
  if (runMax != nullptr) mxFree(runMax);
}
