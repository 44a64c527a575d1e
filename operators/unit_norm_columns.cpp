// Gateway of unit_norm_columns: unit_norm_columns(X) scales every column of
// the full double matrix X to unit length in X's own storage; with an output,
// Y = unit_norm_columns(X) returns the scaled copy and leaves X alone. Calls
// the host directly.
#include <cstddef>

#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"
#include "operators/unit_norm_columns_kernel.h"

namespace {

void normalise(std::size_t m, std::size_t n, const double *X, double *Y) {
  const pixgraph::parallel::Blocks blocks = pixgraph::unitNormBlocks(m, n);
  pixgraph::unitNormColumns(
      blocks, pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kStreamingGrain),
      m, X, Y);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 1, "unit_norm_columns:nargin",
                          "unit_norm_columns needs one input, the matrix X");
  const mxArray *X = prhs[0];
  // The values are read (and, in place, written) as m*n doubles; an
  // imaginary part is left as it is.
  pixgraph::requireFullDouble(X, "unit_norm_columns:input", "X (input 1)",
                              pixgraph::Parts::realOrComplex);
  const std::size_t m = mxGetM(X), n = mxGetN(X);
  double *values = mxGetPr(X);
  if (nlhs == 0) {
    normalise(m, n, values, values);
    return;
  }
  mxArray *Y = mxCreateDoubleMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n), mxREAL);
  if (Y == nullptr) {
    mexErrMsgIdAndTxt("unit_norm_columns:outOfMemory",
                      "Not enough memory for the %llu x %llu result.",
                      static_cast<unsigned long long>(m), static_cast<unsigned long long>(n));
  }
  normalise(m, n, values, mxGetPr(Y));
  plhs[0] = Y;
}
