// Gateway of diag_scale_sparse: T = diag_scale_sparse(S, d1, d2) returns
// diag(d1)*S*diag(d2) for a sparse S, touching only its stored entries; an
// empty factor means no scaling on that side. Without an output it scales
// S where it is, saving the copy of a large matrix. Calls the host
// directly; a large S is shared among threads in blocks of columns.
#include <algorithm>
#include <cstddef>

#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"
#include "operators/diag_scale_sparse_kernel.h"

namespace {

std::size_t factorLength(const mxArray *d) { return std::max(mxGetM(d), mxGetN(d)); }

// A factor that is read must be double and hold its length in values: a
// 5 x 0 array has length 5 and nothing to read.
void requireFactorValues(const mxArray *d, std::size_t length, const char *what, const char *why) {
  if (length == 0) return;
  pixgraph::requireFullDouble(d, "diag_scale_sparse:input", what, pixgraph::Parts::realOrComplex);
  pixgraph::requireValues(d, length, "diag_scale_sparse:input", what, why);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs != 3) mexErrMsgTxt("Three input arguments required");
  if (nlhs > 1) mexErrMsgTxt("Too many output arguments.");
  const mxArray *S = prhs[0], *D1 = prhs[1], *D2 = prhs[2];
  if (!mxIsSparse(S)) mexErrMsgTxt("Input argument #1 must be of type sparse");
  if (mxIsSparse(D1) || mxIsSparse(D2)) mexErrMsgTxt("Input argument #2 & #3 must be of type full");
  const std::size_t m = mxGetM(S), n = mxGetN(S);
  const std::size_t length1 = factorLength(D1), length2 = factorLength(D2);
  if (length1 > 0 && length1 != m) mexErrMsgTxt("Row multiplication dimension mismatch.");
  if (length2 > 0 && length2 != n) mexErrMsgTxt("Column multiplication dimension mismatch.");
  // A sparse logical S would have its values read as doubles.
  pixgraph::requireSparseDouble(S, "diag_scale_sparse:input", "Input argument #1");
  requireFactorValues(D1, length1, "The row factor d1 (input 2)", "one for each row of S");
  requireFactorValues(D2, length2, "The column factor d2 (input 3)", "one for each column of S");

  const mwIndex columns = static_cast<mwIndex>(n);
  const pixgraph::parallel::Blocks blocks = pixgraph::diagScaleBlocks(columns, mxGetJc(S));
  const int threads =
      pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kStreamingGrain);
  const double *d1 = length1 > 0 ? mxGetPr(D1) : nullptr;
  const double *d2 = length2 > 0 ? mxGetPr(D2) : nullptr;
  if (nlhs == 0) {
    // The host's own storage, written through as an in-place call does.
    pixgraph::diagScaleSparseInPlace(blocks, threads, mxGetJc(S), mxGetIr(S), mxGetPr(S),
                                     mxGetPi(S), d1, d2);
    return;
  }
  const double *Pi = mxGetPi(S);
  mxArray *T = mxCreateSparse(static_cast<mwSize>(m), static_cast<mwSize>(n), mxGetNzmax(S),
                              Pi != nullptr ? mxCOMPLEX : mxREAL);
  if (T == nullptr) mexErrMsgTxt("Not enough space for the output matrix.");
  plhs[0] = T;
  pixgraph::diagScaleSparse(blocks, threads, columns, mxGetJc(S), mxGetIr(S), mxGetPr(S), Pi, d1,
                            d2, mxGetJc(T), mxGetIr(T), mxGetPr(T), mxGetPi(T));
}
