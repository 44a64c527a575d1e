// Throwaway plug-in for the Octave benchmarks: S = untouched_sparse(rows,
// starts) creates an n x n real sparse matrix with the given 0-based uint32
// pattern and hands it back with its values untouched, so its time is what
// the host itself spends creating and taking over an output of that size.
#include <cstdint>

#include "mex.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 2 || mxGetClassID(prhs[0]) != mxUINT32_CLASS ||
      mxGetClassID(prhs[1]) != mxUINT32_CLASS || mxGetNumberOfElements(prhs[1]) < 1)
    mexErrMsgIdAndTxt("untouched_sparse:inputs", "Two uint32 inputs required: rows and starts.");
  const auto *rows = static_cast<const std::uint32_t *>(mxGetData(prhs[0]));
  const auto *starts = static_cast<const std::uint32_t *>(mxGetData(prhs[1]));
  const mwSize n = mxGetNumberOfElements(prhs[1]) - 1;
  const mwSize entries = starts[n];
  if (entries > mxGetNumberOfElements(prhs[0]))
    mexErrMsgIdAndTxt("untouched_sparse:inputs", "starts ends past rows.");
  plhs[0] = mxCreateSparse(n, n, entries, mxREAL);
  if (plhs[0] == nullptr) mexErrMsgIdAndTxt("untouched_sparse:memory", "Out of memory.");
  mwIndex *ir = mxGetIr(plhs[0]), *jc = mxGetJc(plhs[0]);
  for (mwSize k = 0; k < entries; ++k) ir[k] = rows[k];
  for (mwSize j = 0; j <= n; ++j) jc[j] = starts[j];
}
