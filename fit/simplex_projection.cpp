// Gateway of simplex_projection: x = simplex_projection(v, n) projects the
// first n elements of v onto the probability simplex and returns them as a
// 1 x n row. Missing or empty inputs print the usage and return nothing.
#include <cmath>
#include <cstdint>

#include "fit/fit_context.h"
#include "fit/projections.h"
#include "mex.h"

namespace {

// An empty array gives no data to read (Octave still hands out a pointer, so
// the element count decides).
bool hasData(const mxArray *a) { return a != nullptr && mxGetNumberOfElements(a) > 0; }

bool isRealDouble(const mxArray *a) { return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a); }

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 2 || !hasData(prhs[0]) || !hasData(prhs[1])) {
    mexPrintf(
        "SimplexProjection: Syntax is simplex_projection(vector, number of elements in vector)\n");
    mexPrintf("SimplexProjection: Example: simplex_projection([1 1.5 -2.1], 3)\n");
    return;
  }
  if (!isRealDouble(prhs[0]) || !isRealDouble(prhs[1])) {
    mexErrMsgIdAndTxt("simplex_projection:input",
                      "The vector (input 1) and the number of elements (input 2) must be full "
                      "real double arrays.");
  }
  const double given = mxGetPr(prhs[1])[0];
  const double n = std::trunc(given);
  if (!(n >= 1 && n <= pixgraph::kMaxChannels)) {
    mexErrMsgIdAndTxt("simplex_projection:count",
                      "The number of elements (input 2) must be from 1 to 100 after truncation "
                      "toward zero; got %g.",
                      given);
  }
  const double available = static_cast<double>(mxGetNumberOfElements(prhs[0]));
  if (n > available) {
    mexErrMsgIdAndTxt("simplex_projection:count",
                      "The vector (input 1) has %.0f elements, fewer than the %.0f to project.",
                      available, n);
  }
  const auto count = static_cast<std::int32_t>(n);
  mxArray *x = mxCreateDoubleMatrix(1, count, mxREAL);
  if (x == nullptr) {
    mexErrMsgIdAndTxt("simplex_projection:outOfMemory", "Not enough memory for the 1 x %d output.",
                      count);
  }
  plhs[0] = x;
  pixgraph::simplex_projection(mxGetPr(x), mxGetPr(prhs[0]), count, mexPrintf);
}
