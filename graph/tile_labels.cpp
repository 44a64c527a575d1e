// Gateway of tile_labels: L = tile_labels(nr, nc, tr, tc) labels an nr x nc
// image by a grid of tr x tc tiles of rounded equal size, numbered from 1
// down the tile columns; pixels that no tile covers stay 0.
#include <cmath>
#include <cstdint>

#include "graph/tile_labels_kernel.h"
#include "mex.h"
#include "mex_util/inputs.h"

namespace {

// Truncated toward zero into a 32-bit integer; an input that is missing,
// empty or not numeric, or whose value does not fit, is refused.
std::int32_t readInt32(const mxArray *a, const char *what) {
  const double value = pixgraph::readNumber(a, "tile_labels:input", what);
  return pixgraph::wholeNumber(value, INT32_MIN, INT32_MAX, "tile_labels:input", what);
}

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 4, "tile_labels:nargin",
                          "tile_labels needs four inputs: the numbers of rows and columns of the "
                          "image and of tiles down and across");
  const std::int32_t nr = readInt32(prhs[0], "The number of rows (input 1)");
  const std::int32_t nc = readInt32(prhs[1], "The number of columns (input 2)");
  const std::int32_t tr = readInt32(prhs[2], "The number of tiles down (input 3)");
  const std::int32_t tc = readInt32(prhs[3], "The number of tiles across (input 4)");
  if (nr < 0 || nc < 0) {
    mexErrMsgIdAndTxt("tile_labels:size", "The image size must not be negative; got %d x %d.", nr,
                      nc);
  }
  if (static_cast<std::int64_t>(nr) * nc > 2147483647) {
    mexErrMsgIdAndTxt("tile_labels:tooLarge",
                      "An image of %d x %d pixels has more pixels than a 32-bit count allows "
                      "(at most 2147483647).",
                      nr, nc);
  }
  // With no tiles in a direction nothing is drawn, so the quotient, a
  // division by zero for a count of 0, is never needed.
  const std::int32_t h = tr > 0 ? pixgraph::round2(static_cast<double>(nr) / tr) : 0;
  const std::int32_t w = tc > 0 ? pixgraph::round2(static_cast<double>(nc) / tc) : 0;

  mxArray *L = mxCreateDoubleMatrix(nr, nc, mxREAL);
  if (L == nullptr) {
    mexErrMsgIdAndTxt("tile_labels:outOfMemory", "Not enough memory for the %d x %d label image.",
                      nr, nc);
  }
  plhs[0] = L;
  pixgraph::constraint_classes(mxGetPr(L), nr, nc, tr, tc, h, w);
}
