// Gateway of block_combine: Y = block_combine(A, K) returns A*K for a tall,
// thin full real double or single block of vectors A (n x p) and a small
// p x r K; block_combine(A, K) without an output overwrites A(:, 1:r) with
// A(:, 1:p)*K in A's own storage; block_combine(A, K, Y, first) without an
// output adds A(:, 1:p)*K to Y(:, first:first+r-1) in Y's own storage, Y of
// A's class and possibly A itself. Every value is made in double from the
// exact values of single inputs and rounded once where it is stored in a
// single array. Shared among threads by blocks of rows, with the same bits
// at every thread count. Calls the host directly.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"
#include "operators/block_dense_kernel.h"

namespace {

unsigned long long wide(std::size_t k) { return static_cast<unsigned long long>(k); }

const char *className(bool single) { return single ? "single" : "double"; }

// The elements of a full array of element type T.
template <class T>
T *elements(const mxArray *a) {
  return static_cast<T *>(mxGetData(a));
}

// f(a, T()) with a A's elements and T their type, float for a single A.
template <class F>
void onElements(bool single, const mxArray *A, F &&f) {
  if (single) {
    f(elements<const float>(A), float());
  } else {
    f(elements<const double>(A), double());
  }
}

// The work buffer of a call: panels values, a panel of rows for every row
// block of the forms that write in place (none with an output), then, with
// copyK, K's values as doubles: for a single K (each value exactly its
// double), and for a K that shares the storage written, since the rows
// written would change the coefficients read. Taken before anything is
// written; k then points at the copy. Null when nothing is needed; free it
// with mxFree.
double *takeWork(std::uint64_t panels, const mxArray *K, bool copyK, const double *&k) {
  const std::size_t count = mxGetNumberOfElements(K);
  const std::uint64_t values = panels + (copyK ? count : 0);
  if (values == 0) {
    // An empty K with an output: no coefficient is read.
    static const double none = 0;
    if (copyK) k = &none;
    return nullptr;
  }
  double *work = nullptr;
  if (values <= SIZE_MAX / sizeof(double))
    work = static_cast<double *>(mxMalloc(static_cast<std::size_t>(values) * sizeof(double)));
  if (work == nullptr) {
    if (panels == 0) {
      mexErrMsgIdAndTxt("block_combine:outOfMemory",
                        "Not enough memory for the values of K (input 2) as doubles (%llu "
                        "values).",
                        static_cast<unsigned long long>(values));
    }
    mexErrMsgIdAndTxt("block_combine:outOfMemory",
                      "Not enough memory for the work buffer of the rows written in place (%llu "
                      "values).",
                      static_cast<unsigned long long>(values));
  }
  if (copyK) {
    double *kept = work + panels;
    if (mxIsSingle(K)) {
      const float *from = elements<const float>(K);
      for (std::size_t e = 0; e < count; ++e) kept[e] = from[e];
    } else {
      std::memcpy(kept, mxGetPr(K), count * sizeof(double));
    }
    k = kept;
  }
  return work;
}

// The panels of the work buffer of the forms that write in place.
std::uint64_t panelValues(const pixgraph::parallel::Blocks &blocks, std::size_t r) {
  return static_cast<std::uint64_t>(blocks.count) * pixgraph::combinePanelSize(r);
}

// block_combine(A, K, Y, first): A(:, 1:p)*K added to Y(:, first:first+r-1),
// Y of A's class (single).
void addInto(const mxArray *const prhs[], bool single, bool singleK) {
  const mxArray *A = prhs[0], *K = prhs[1], *Y = prhs[2];
  const bool singleY = pixgraph::requireFullRealMatrix(Y, "block_combine:input", "Y (input 3)");
  if (singleY != single) {
    mexErrMsgIdAndTxt("block_combine:input",
                      "Y (input 3) must be a %s matrix, as A (input 1) is; got a %s one.",
                      className(single), className(singleY));
  }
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
  const double *k = singleK ? nullptr : mxGetPr(K);
  double *work = takeWork(panelValues(blocks, r), K, singleK || pixgraph::shareStorage(Y, K), k);
  const std::size_t offset = (static_cast<std::size_t>(first) - 1) * n;
  onElements(single, A, [&](const auto *a, auto t) {
    pixgraph::blockCombineAdd(blocks, threads, n, p, r, a, k, elements<decltype(t)>(Y) + offset,
                              work);
  });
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
  const bool single = pixgraph::requireFullRealMatrix(A, "block_combine:input", "A (input 1)");
  const bool singleK = pixgraph::requireFullRealMatrix(K, "block_combine:input", "K (input 2)");
  if (nrhs == 4) {
    addInto(prhs, single, singleK);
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
  const double *k = singleK ? nullptr : mxGetPr(K);
  if (!inPlace) {
    double *work = n > 0 && r > 0 && singleK ? takeWork(0, K, true, k) : nullptr;
    mxArray *Y = mxCreateNumericMatrix(static_cast<mwSize>(n), static_cast<mwSize>(r),
                                       single ? mxSINGLE_CLASS : mxDOUBLE_CLASS, mxREAL);
    if (Y == nullptr) {
      mxFree(work);
      mexErrMsgIdAndTxt("block_combine:outOfMemory",
                        "Not enough memory for the %llu x %llu result.", wide(n), wide(r));
    }
    onElements(single, A, [&](const auto *a, auto t) {
      pixgraph::blockCombine(blocks, threads, n, p, r, a, k, elements<decltype(t)>(Y), nullptr);
    });
    mxFree(work);
    plhs[0] = Y;
    return;
  }
  if (n == 0 || r == 0) return;
  double *work = takeWork(panelValues(blocks, r), K, singleK || pixgraph::shareStorage(A, K), k);
  onElements(single, A, [&](const auto *a, auto t) {
    pixgraph::blockCombine(blocks, threads, n, p, r, a, k, elements<decltype(t)>(A), work);
  });
  mxFree(work);
}
