// Gateway of block_combine: Y = block_combine(A, K) returns A*K for a tall,
// thin full real double block of vectors A (n x p) and a small p x r K;
// block_combine(A, K) without an output overwrites A(:, 1:r) with
// A(:, 1:p)*K in A's own storage; block_combine(A, K, Y, first) without an
// output adds A(:, 1:p)*K to Y(:, first:first+r-1) in Y's own storage, Y
// possibly A itself. Shared among threads by blocks of rows, with the same
// bits at every thread count. Calls the host directly.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"
#include "operators/block_dense_kernel.h"

namespace {

unsigned long long wide(std::size_t k) { return static_cast<unsigned long long>(k); }

// The work buffer of the forms that write in place: a panel of rows for
// every row block and, when K shares the storage written, a copy of K, since
// the rows written would change the coefficients read. Taken before anything
// is written; K then points at the copy. Free it with mxFree.
double *takeWork(const pixgraph::parallel::Blocks &blocks, std::size_t p, std::size_t r,
                 bool copyK, const double *&k) {
  const std::uint64_t panels =
      static_cast<std::uint64_t>(blocks.count) * pixgraph::combinePanelSize(r);
  const std::uint64_t values = panels + (copyK ? static_cast<std::uint64_t>(p) * r : 0);
  double *work = nullptr;
  if (values <= SIZE_MAX / sizeof(double))
    work = static_cast<double *>(mxMalloc(static_cast<std::size_t>(values) * sizeof(double)));
  if (work == nullptr) {
    mexErrMsgIdAndTxt("block_combine:outOfMemory",
                      "Not enough memory for the work buffer of the rows written in place (%llu "
                      "values).",
                      static_cast<unsigned long long>(values));
  }
  if (copyK) {
    double *kept = work + panels;
    std::memcpy(kept, k, p * r * sizeof(double));
    k = kept;
  }
  return work;
}

// block_combine(A, K, Y, first): A(:, 1:p)*K added to Y(:, first:first+r-1).
void addInto(const mxArray *const prhs[]) {
  const mxArray *A = prhs[0], *K = prhs[1], *Y = prhs[2];
  pixgraph::requireFullDoubleMatrix(Y, "block_combine:input", "Y (input 3)");
  const double first = pixgraph::readNumber(prhs[3], "block_combine:input", "first (input 4)");
  const std::size_t n = mxGetM(A), c = mxGetN(A), p = mxGetM(K), r = mxGetN(K);
  if (p > c) {
    mexErrMsgIdAndTxt("block_combine:size",
                      "K (input 2) must have no more rows than A (input 1) has columns, %llu; got "
                      "%llu.",
                      wide(c), wide(p));
  }
  pixgraph::requireColumnsFit(Y, n, r, first, "block_combine:size", "Y (input 3)",
                              "first (input 4)");
  if (n == 0 || r == 0) return;
  const pixgraph::parallel::Blocks blocks = pixgraph::combineBlocks(n, p, r);
  const int threads =
      pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kStreamingGrain);
  const double *k = mxGetPr(K);
  double *work = takeWork(blocks, p, r, pixgraph::shareStorage(Y, K), k);
  double *target = mxGetPr(Y) + (static_cast<std::size_t>(first) - 1) * n;
  pixgraph::blockCombineAdd(blocks, threads, n, p, r, mxGetPr(A), k, target, work);
  mxFree(work);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if ((nrhs != 2 && nrhs != 4) || (nrhs == 4 && nlhs > 0)) {
    mexErrMsgIdAndTxt("block_combine:nargin",
                      "block_combine needs two inputs, the matrices A and K, or four without an "
                      "output, A, K, Y and first; got %d input(s) and %d output(s).",
                      nrhs, nlhs);
  }
  const mxArray *A = prhs[0], *K = prhs[1];
  pixgraph::requireFullDoubleMatrix(A, "block_combine:input", "A (input 1)");
  pixgraph::requireFullDoubleMatrix(K, "block_combine:input", "K (input 2)");
  if (nrhs == 4) {
    addInto(prhs);
    return;
  }
  const std::size_t n = mxGetM(A), c = mxGetN(A), p = mxGetM(K), r = mxGetN(K);
  const bool inPlace = nlhs == 0;
  if (!inPlace && p != c) {
    mexErrMsgIdAndTxt("block_combine:size",
                      "K (input 2) must have as many rows as A (input 1) has columns, %llu; got "
                      "%llu.",
                      wide(c), wide(p));
  }
  if (inPlace && (p > c || r > c)) {
    mexErrMsgIdAndTxt("block_combine:size",
                      "In place, K (input 2) must have no more rows and columns than A (input 1) "
                      "has columns, %llu; got %llu x %llu.",
                      wide(c), wide(p), wide(r));
  }

  const pixgraph::parallel::Blocks blocks = pixgraph::combineBlocks(n, p, r);
  const int threads = n > 0 && r > 0 ? pixgraph::callThreads(blocks.work, blocks.count,
                                                             pixgraph::parallel::kStreamingGrain)
                                     : 1;
  const double *a = mxGetPr(A), *k = mxGetPr(K);
  if (!inPlace) {
    mxArray *Y = mxCreateDoubleMatrix(static_cast<mwSize>(n), static_cast<mwSize>(r), mxREAL);
    if (Y == nullptr) {
      mexErrMsgIdAndTxt("block_combine:outOfMemory",
                        "Not enough memory for the %llu x %llu result.", wide(n), wide(r));
    }
    pixgraph::blockCombine(blocks, threads, n, p, r, a, k, mxGetPr(Y), nullptr);
    plhs[0] = Y;
    return;
  }
  if (n == 0 || r == 0) return;
  double *work = takeWork(blocks, p, r, pixgraph::shareStorage(A, K), k);
  pixgraph::blockCombine(blocks, threads, n, p, r, a, k, mxGetPr(A), work);
  mxFree(work);
}
