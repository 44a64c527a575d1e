// Gateway of coarse_to_fine_fit, also built as tile_sweep_fit:
// Y = coarse_to_fine_fit(power, dims, X, A, W, V, K, mode) copies X
// (rows x cols x K) into Y, a (rows cols) x K matrix, refits it block by block
// in one sweep at grid size 2^power and prints the sweep's summary line.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fit/fit_context.h"
#include "fit/grid_sweep.h"
#include "mex.h"
#include "mex_util/inputs.h"

namespace {

constexpr const char *kInputId = "coarse_to_fine_fit:input";

const char *const kInputNames[8] = {"The grid exponent (input 1)",   "The image size (input 2)",
                                    "The current fit X (input 3)",   "The data weights A (input 4)",
                                    "The edge weights W (input 5)",  "The variances V (input 6)",
                                    "The channel count K (input 7)", "The mode (input 8)"};

double firstValue(const mxArray *a, int k) {
  pixgraph::requireValues(a, 1, kInputId, kInputNames[k], "the first of which is used");
  return mxGetPr(a)[0];
}

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 8, "coarse_to_fine_fit:nargin",
                          "The fit needs eight inputs: power, dims, X, A, W, V, K and mode");
  // Every input is read as raw doubles, so anything else is refused first.
  for (int k = 0; k < 8; ++k) pixgraph::requireFullDouble(prhs[k], kInputId, kInputNames[k]);

  const double power = firstValue(prhs[0], 0);
  if (std::isnan(power)) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:power",
                      "The grid exponent (input 1) must be a number, not NaN.");
  }
  pixgraph::requireValues(prhs[1], 2, kInputId, kInputNames[1], "[rows cols]");
  pixgraph::FitContext ctx;
  ctx.rows = pixgraph::wholeNumber(mxGetPr(prhs[1])[0], 1, INT32_MAX, "coarse_to_fine_fit:size",
                                   "The number of rows (input 2, first element)");
  ctx.cols = pixgraph::wholeNumber(mxGetPr(prhs[1])[1], 1, INT32_MAX, "coarse_to_fine_fit:size",
                                   "The number of columns (input 2, second element)");
  ctx.K = pixgraph::wholeNumber(firstValue(prhs[6], 6), 1, pixgraph::kMaxChannels,
                                "coarse_to_fine_fit:channels", kInputNames[6]);
  const double mode = firstValue(prhs[7], 7);

  // Every index of the sweep is 32-bit: rows cols K 8 must stay below 2^31.
  // The pixel count is tested first, so the product with K cannot overflow.
  constexpr std::int64_t kMaxValues = std::int64_t(1) << 28;
  const std::int64_t pixels = static_cast<std::int64_t>(ctx.rows) * ctx.cols;
  const std::int64_t elements = pixels < kMaxValues ? pixels * ctx.K : kMaxValues;
  if (elements >= kMaxValues) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:tooLarge",
                      "A %d x %d image of %d channels has %.0f values; 32-bit indices allow "
                      "fewer than 268435456 (rows cols K 8 below 2^31).",
                      ctx.rows, ctx.cols, ctx.K, static_cast<double>(pixels) * ctx.K);
  }
  const char *const lengthId = "coarse_to_fine_fit:length";
  const auto values = static_cast<std::uint64_t>(elements);
  pixgraph::requireValues(prhs[2], values, lengthId, kInputNames[2], "rows cols K");
  pixgraph::requireValues(prhs[3], values, lengthId, kInputNames[3], "rows cols K");
  pixgraph::requireValues(prhs[4], 4 * values, lengthId, kInputNames[4], "4 K rows cols");
  pixgraph::requireValues(prhs[5], 2 * static_cast<std::uint64_t>(ctx.K), lengthId, kInputNames[5],
                          "2 K");

  ctx.print = mexPrintf;
  const std::uint64_t workBytes = pixgraph::sweepWorkBytes(ctx, power);
  void *work = workBytes <= SIZE_MAX ? mxMalloc(static_cast<std::size_t>(workBytes)) : nullptr;
  if (work == nullptr) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:outOfMemory",
                      "Not enough memory for the %.0f bytes of work storage of the sweep.",
                      static_cast<double>(workBytes));
  }
  mxArray *Y = mxCreateDoubleMatrix(static_cast<mwSize>(ctx.rows) * ctx.cols, ctx.K, mxREAL);
  if (Y == nullptr) {
    mxFree(work);
    mexErrMsgIdAndTxt("coarse_to_fine_fit:outOfMemory",
                      "Not enough memory for the %lld x %d output matrix.",
                      static_cast<long long>(ctx.rows) * ctx.cols, ctx.K);
  }
  plhs[0] = Y;
  double *y = mxGetPr(Y);
  std::memcpy(y, mxGetPr(prhs[2]), static_cast<std::size_t>(elements) * sizeof(double));
  pixgraph::sweepGrids(ctx, work, power, y, mxGetPr(prhs[3]), mxGetPr(prhs[4]), mxGetPr(prhs[5]),
                       mode);
  mxFree(work);
}
