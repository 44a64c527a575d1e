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

namespace {

constexpr double kMaxInt32 = 2147483647.0;

const char *const kInputNames[8] = {"grid exponent (input 1)",   "image size (input 2)",
                                    "current fit X (input 3)",   "data weights A (input 4)",
                                    "edge weights W (input 5)",  "variances V (input 6)",
                                    "channel count K (input 7)", "mode (input 8)"};

// Every input is read as raw doubles, so anything else is refused first.
void requireRealDouble(const mxArray *a, int k) {
  if (a == nullptr || !mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a)) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:input", "The %s must be a full real double array.",
                      kInputNames[k]);
  }
}

double firstValue(const mxArray *a, int k) {
  if (mxGetNumberOfElements(a) == 0) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:input",
                      "The %s must not be empty: its first element is used.", kInputNames[k]);
  }
  return mxGetPr(a)[0];
}

// A size truncated toward zero, refused outside 1 .. 2147483647.
std::int32_t readSize(double value, const char *what) {
  const double t = std::trunc(value);
  if (!(t >= 1 && t <= kMaxInt32)) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:size",
                      "The %s must be at least 1 after truncation toward zero; got %g.", what,
                      value);
  }
  return static_cast<std::int32_t>(t);
}

void requireLength(const mxArray *a, int k, std::int64_t needed, const char *layout) {
  const double have = static_cast<double>(mxGetNumberOfElements(a));
  if (have < static_cast<double>(needed)) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:length",
                      "The %s must hold %s = %lld doubles; it has %.0f.", kInputNames[k], layout,
                      static_cast<long long>(needed), have);
  }
}

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 8) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:nargin",
                      "The fit needs eight inputs: power, dims, X, A, W, V, K and mode; got %d.",
                      nrhs);
  }
  for (int k = 0; k < 8; ++k) requireRealDouble(prhs[k], k);

  const double power = firstValue(prhs[0], 0);
  if (std::isnan(power)) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:power",
                      "The grid exponent (input 1) must be a number, not NaN.");
  }
  if (mxGetNumberOfElements(prhs[1]) < 2) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:input",
                      "The image size (input 2) must hold two elements, [rows cols].");
  }
  pixgraph::FitContext ctx;
  ctx.rows = readSize(mxGetPr(prhs[1])[0], "number of rows (input 2, first element)");
  ctx.cols = readSize(mxGetPr(prhs[1])[1], "number of columns (input 2, second element)");
  const double channels = std::trunc(firstValue(prhs[6], 6));
  if (!(channels >= 1 && channels <= pixgraph::kMaxChannels)) {
    mexErrMsgIdAndTxt("coarse_to_fine_fit:channels",
                      "The channel count K (input 7) must be from 1 to 100 after truncation "
                      "toward zero; got %g.",
                      firstValue(prhs[6], 6));
  }
  ctx.K = static_cast<std::int32_t>(channels);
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
  requireLength(prhs[2], 2, elements, "rows cols K");
  requireLength(prhs[3], 3, elements, "rows cols K");
  requireLength(prhs[4], 4, 4 * elements, "4 K rows cols");
  requireLength(prhs[5], 5, 2 * static_cast<std::int64_t>(ctx.K), "2 K");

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
