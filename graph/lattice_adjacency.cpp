// Gateway of lattice_adjacency: W = lattice_adjacency(nr, nc[, connectivity])
// returns the P x P sparse adjacency matrix (P = nr nc) of the 4- or
// 8-connected pixel lattice, every stored value 1. Host calls go through
// the checked wrappers.
#include <cmath>
#include <cstdint>

#include "graph/lattice_adjacency_kernel.h"
#include "mex.h"
#include "mex_util/checked.h"
#include "mex_util/inputs.h"

namespace {

constexpr double kMaxCount = 2147483647.0;  // sizes and counts are signed 32-bit values

// A null input is left to mxGetScalarChecked, which reports it; an empty or
// non-numeric one is refused before anything is read from it.
double readFloor(const mxArray *a, const char *what) {
  if (a != nullptr)
    pixgraph::requireNumber<pixgraph::CheckedCalls>(a, "lattice_adjacency:input", what);
  return std::floor(mxGetScalarChecked(a));
}

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 2, "lattice_adjacency:nargin",
                          "lattice_adjacency needs at least two inputs, the numbers of rows and "
                          "columns of the image");
  const double rows = readFloor(prhs[0], "The number of rows (input 1)");
  const double cols = readFloor(prhs[1], "The number of columns (input 2)");
  const bool fourConnected = nrhs < 3 || readFloor(prhs[2], "The connectivity (input 3)") == 4.0;

  if (!(rows >= 1 && cols >= 1 && rows <= kMaxCount && cols <= kMaxCount)) {
    mexErrMsgIdAndTxt("lattice_adjacency:size",
                      "The image must have at least 1 row and 1 column, and at most 2147483647 of "
                      "each; got %g x %g after rounding down.",
                      rows, cols);
  }
  const auto nr = static_cast<std::int32_t>(rows);
  const auto nc = static_cast<std::int32_t>(cols);
  const std::int64_t pixels = static_cast<std::int64_t>(nr) * nc;
  if (pixels >= static_cast<std::int64_t>(kMaxCount)) {
    mexErrMsgIdAndTxt("lattice_adjacency:tooLarge",
                      "A %d x %d image has %lld pixels; 32-bit counts allow at most 2147483646.",
                      nr, nc, static_cast<long long>(pixels));
  }
  // Below 2^31 pixels the entry count, at most 8 per pixel, cannot overflow.
  const std::int64_t entries = pixgraph::latticeEntryCount(nr, nc, fourConnected);
  if (entries > static_cast<std::int64_t>(kMaxCount)) {
    mexErrMsgIdAndTxt("lattice_adjacency:tooLarge",
                      "The %d-connected lattice of a %d x %d image has %lld entries; 32-bit "
                      "counts allow at most 2147483647.",
                      fourConnected ? 4 : 8, nr, nc, static_cast<long long>(entries));
  }

  mxArray *W = mxCreateSparseChecked(pixels, pixels, entries, mxREAL);
  if (W == nullptr) {
    mexErrMsgIdAndTxt("lattice_adjacency:outOfMemory",
                      "Not enough memory for the %lld x %lld adjacency matrix with %lld entries.",
                      static_cast<long long>(pixels), static_cast<long long>(pixels),
                      static_cast<long long>(entries));
  }
  mwIndex *jc = mxGetJcChecked(W);
  mwIndex *ir = mxGetIrChecked(W);
  if (fourConnected) {
    pixgraph::computeW_4(ir, jc, nr, nc);
  } else {
    pixgraph::computeW_8(ir, jc, nr, nc);
  }
  plhs[0] = W;
  double *values = mxGetPrChecked(W);
  for (std::int64_t k = 0; k < entries; ++k) values[k] = 1.0;
}
