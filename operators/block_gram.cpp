// Gateway of block_gram: G = block_gram(A) returns A'*A and
// G = block_gram(A, B) returns A'*B for tall, thin full real double or
// single blocks of vectors A (n x p) and B (n x q), shared among threads by
// blocks of rows with the same bits at every thread count. G is double, its
// sums made in double from the exact values of single inputs. Calls the host
// directly.
#include <cstddef>
#include <cstdint>

#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"
#include "operators/block_dense_kernel.h"

namespace {

unsigned long long wide(std::size_t k) { return static_cast<unsigned long long>(k); }

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 1 || nrhs > 2) {
    mexErrMsgIdAndTxt("block_gram:nargin",
                      "block_gram needs one or two inputs, the matrices A and B; got %d.", nrhs);
  }
  const mxArray *A = prhs[0];
  const bool singleA = pixgraph::requireFullRealMatrix(A, "block_gram:input", "A (input 1)");
  const bool symmetric = nrhs == 1;
  const mxArray *B = symmetric ? A : prhs[1];
  const bool singleB =
      symmetric ? singleA : pixgraph::requireFullRealMatrix(B, "block_gram:input", "B (input 2)");
  const std::size_t n = mxGetM(A), p = mxGetN(A), q = mxGetN(B);
  if (mxGetM(B) != n) {
    mexErrMsgIdAndTxt("block_gram:size",
                      "B (input 2) must have as many rows as A (input 1), %llu; got %llu.", wide(n),
                      wide(mxGetM(B)));
  }

  mxArray *G = mxCreateDoubleMatrix(static_cast<mwSize>(p), static_cast<mwSize>(q), mxREAL);
  if (G == nullptr) {
    mexErrMsgIdAndTxt("block_gram:outOfMemory", "Not enough memory for the %llu x %llu result.",
                      wide(p), wide(q));
  }
  if (n > 0 && p > 0 && q > 0) {
    const pixgraph::parallel::Blocks blocks = pixgraph::gramBlocks(n, p, q, symmetric);
    const int threads =
        pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kStreamingGrain);
    const int slots = pixgraph::gramSlots(blocks, threads, p, q);
    // The partial sums of the row blocks, refused rather than wrapped around
    // where their size does not fit the address space.
    const std::uint64_t values =
        static_cast<std::uint64_t>(slots) * pixgraph::gramPartialSize(p, q);
    double *partials = nullptr;
    if (values <= SIZE_MAX / sizeof(double))
      partials = static_cast<double *>(mxMalloc(static_cast<std::size_t>(values) * sizeof(double)));
    if (partials == nullptr) {
      mxDestroyArray(G);
      mexErrMsgIdAndTxt("block_gram:outOfMemory",
                        "Not enough memory for the work buffer of the partial sums (%llu values).",
                        static_cast<unsigned long long>(values));
    }
    pixgraph::onRealElements(singleA, mxGetData(A), [&](const auto *a) {
      pixgraph::onRealElements(singleB, mxGetData(B), [&](const auto *b) {
        pixgraph::blockGram(blocks, threads, n, p, q, a, b, symmetric, slots, partials, mxGetPr(G));
      });
    });
    mxFree(partials);
  }
  plhs[0] = G;
}
