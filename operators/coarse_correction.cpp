// Gateway of coarse_correction: Z = coarse_correction(R, block, weight, U,
// order) returns R + P*(inv(A) - I)*P'*R, P the n x m aggregation whose row
// i holds weight(i) in column block(i), and A the m x m matrix with
// U'*U = A(order, order) (U upper triangular, chol's factor with 'vector');
// without an output the result goes over R's own storage. R is double or
// single, and Z of R's class. Every input is checked against what the kernel
// reads before anything is written; the work buffer is freed before the call
// returns. Calls the host directly.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"
#include "mex_util/work_buffer.h"
#include "operators/coarse_correction_kernel.h"

namespace {

unsigned long long wide(std::size_t v) { return static_cast<unsigned long long>(v); }

const char *const kUsage =
    "coarse_correction needs five inputs: R, the coarse node of every row (block), their weights, "
    "the Cholesky factor U and its order";

// A full real double array of count elements.
void requireVector(const mxArray *a, std::size_t count, const char *what, const char *why) {
  pixgraph::requireFullDouble(a, "coarse_correction:input", what);
  if (mxGetNumberOfElements(a) != count) {
    mexErrMsgIdAndTxt("coarse_correction:size", "%s must hold %llu values, %s; got %llu.", what,
                      wide(count), why, wide(mxGetNumberOfElements(a)));
  }
}

// Every value of v (count of them) a whole number from 1 to m.
void requireNodes(const double *v, std::size_t count, std::size_t m, const char *what) {
  for (std::size_t i = 0; i < count; ++i) {
    const double x = v[i];
    if (!(x >= 1 && x <= static_cast<double>(m) && x == std::floor(x))) {
      mexErrMsgIdAndTxt("coarse_correction:nodes",
                        "%s must hold whole numbers from 1 to %llu, the order of U (input 4); "
                        "element %llu is %g.",
                        what, wide(m), wide(i + 1), x);
    }
  }
}

// The solves divide by the last entry of each column and read the rows of
// the others, so every column must end with its diagonal and hold rows
// above it only.
void requireUpperTriangular(const mxArray *U, std::size_t m) {
  const mwIndex *Ir = mxGetIr(U), *Jc = mxGetJc(U);
  for (std::size_t column = 0; column < m; ++column) {
    const auto c = static_cast<mwIndex>(column);
    bool upper = Jc[c + 1] > Jc[c] && Ir[Jc[c + 1] - 1] == c;
    for (mwIndex k = Jc[c]; upper && k + 1 < Jc[c + 1]; ++k) upper = Ir[k] < c;
    if (!upper) {
      mexErrMsgIdAndTxt("coarse_correction:triangular",
                        "U (input 4) must be upper triangular with every diagonal entry stored, "
                        "the last entry of its column; column %llu is not.",
                        wide(column + 1));
    }
  }
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs != 5) mexErrMsgIdAndTxt("coarse_correction:nargin", "%s; got %d.", kUsage, nrhs);
  const mxArray *R = prhs[0], *block = prhs[1], *weight = prhs[2], *U = prhs[3], *order = prhs[4];
  const bool single = pixgraph::requireFullRealMatrix(R, "coarse_correction:input", "R (input 1)");
  pixgraph::requireSparseDouble(U, "coarse_correction:input", "U (input 4)");
  if (mxIsComplex(U)) {
    mexErrMsgIdAndTxt("coarse_correction:input", "U (input 4) must be a real sparse matrix.");
  }
  const std::size_t n = mxGetM(R), b = mxGetN(R), m = mxGetM(U);
  if (mxGetN(U) != m) {
    mexErrMsgIdAndTxt("coarse_correction:size", "U (input 4) must be square; got %llu x %llu.",
                      wide(m), wide(mxGetN(U)));
  }
  requireVector(block, n, "block (input 2)", "one for every row of R (input 1)");
  requireVector(weight, n, "weight (input 3)", "one for every row of R (input 1)");
  requireVector(order, m, "order (input 5)", "one for every row of U (input 4)");
  requireNodes(mxGetPr(block), n, m, "block (input 2)");
  requireUpperTriangular(U, m);
  const bool inPlace = nlhs == 0;
  if (inPlace) {
    for (const mxArray *other : {block, weight, order}) {
      if (pixgraph::shareStorage(R, other)) {
        mexErrMsgIdAndTxt("coarse_correction:shared",
                          "In place, R (input 1) must not share its storage with another input; "
                          "pass a copy or ask for the result.");
      }
    }
  }

  // The work buffer first serves as the marks that find a repeated entry of
  // order, so that the permutation is checked before anything is written;
  // its size is taken in 64 bits, so that it cannot wrap around on a 32-bit
  // host.
  std::uint64_t length = m;
  if (n > 0 && b > 0) length = m <= UINT64_MAX / 3 / b ? 3 * std::uint64_t(m) * b : UINT64_MAX;
  double *work = nullptr;
  if (length > 0) {
    if (length <= SIZE_MAX) work = pixgraph::workDoubles(static_cast<std::size_t>(length));
    if (work == nullptr) {
      mexErrMsgIdAndTxt("coarse_correction:outOfMemory",
                        "Not enough memory for the work buffer (%llu values).",
                        static_cast<unsigned long long>(length));
    }
  }
  const double *o = mxGetPr(order);
  for (std::size_t i = 0; i < m; ++i) work[i] = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const double x = o[i];
    const bool inRange = x >= 1 && x <= static_cast<double>(m) && x == std::floor(x);
    if (!inRange || work[static_cast<std::size_t>(x) - 1] != 0.0) {
      mxFree(work);
      mexErrMsgIdAndTxt("coarse_correction:order",
                        "order (input 5) must be a permutation of 1 to %llu, the order of U "
                        "(input 4); element %llu (%g) is %s.",
                        wide(m), wide(i + 1), x, inRange ? "repeated" : "not among them");
    }
    work[static_cast<std::size_t>(x) - 1] = 1.0;
  }

  mxArray *Z = nullptr;
  if (!inPlace) {
    const auto zRows = static_cast<mwSize>(n), zColumns = static_cast<mwSize>(b);
    Z = single ? mxCreateNumericMatrix(zRows, zColumns, mxSINGLE_CLASS, mxREAL)
               : mxCreateDoubleMatrix(zRows, zColumns, mxREAL);
    if (Z == nullptr) {
      mxFree(work);
      mexErrMsgIdAndTxt("coarse_correction:outOfMemory",
                        "Not enough memory for the %llu x %llu result.", wide(n), wide(b));
    }
  }
  if (n > 0 && b > 0) {
    const pixgraph::parallel::Blocks rows = pixgraph::coarseRowBlocks(n, b);
    const int threads =
        pixgraph::callThreads(rows.work, rows.count, pixgraph::parallel::kStreamingGrain);
    const pixgraph::CoarseFactor<mwIndex> factor{m, mxGetPr(U), mxGetIr(U), mxGetJc(U)};
    // Z of R's class, R's own storage in place
    pixgraph::onRealElements(single, mxGetData(inPlace ? R : Z), [&](auto *z) {
      const auto *r = static_cast<decltype(z)>(mxGetData(R));
      pixgraph::coarseCorrection<mwIndex>(n, b, r, mxGetPr(block), mxGetPr(weight), factor, o,
                                          threads, work, z);
    });
  }
  if (work != nullptr) mxFree(work);
  if (!inPlace) plhs[0] = Z;
}
