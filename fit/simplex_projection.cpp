// Gateway of simplex_projection: x = simplex_projection(v, n) projects the
// first n elements of v onto the probability simplex and returns them as a
// 1 x n row. Missing or empty inputs print the usage and return nothing.
#include <cmath>
#include <cstdint>

#include "fit/fit_context.h"
#include "fit/projections.h"
#include "mex.h"
#include "mex_util/inputs.h"

namespace {

// An empty array gives no data to read (Octave still hands out a pointer, so
// the element count decides).
bool hasData(const mxArray *a) { return a != nullptr && mxGetNumberOfElements(a) > 0; }

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 2 || !hasData(prhs[0]) || !hasData(prhs[1])) {
    mexPrintf(
        "SimplexProjection: Syntax is simplex_projection(vector, number of elements in vector)\n");
    mexPrintf("SimplexProjection: Example: simplex_projection([1 1.5 -2.1], 3)\n");
    return;
  }
  pixgraph::requireFullDouble(prhs[0], "simplex_projection:input", "The vector (input 1)");
  pixgraph::requireFullDouble(prhs[1], "simplex_projection:input",
                              "The number of elements (input 2)");
  const std::int32_t count =
      pixgraph::wholeNumber(mxGetPr(prhs[1])[0], 1, pixgraph::kMaxChannels,
                            "simplex_projection:count", "The number of elements (input 2)");
  pixgraph::requireValues(prhs[0], static_cast<std::uint64_t>(count), "simplex_projection:count",
                          "The vector (input 1)", "the number to project");
  mxArray *x = mxCreateDoubleMatrix(1, count, mxREAL);
  if (x == nullptr) {
    mexErrMsgIdAndTxt("simplex_projection:outOfMemory", "Not enough memory for the 1 x %d output.",
                      count);
  }
  plhs[0] = x;
  pixgraph::simplex_projection(mxGetPr(x), mxGetPr(prhs[0]), count, mexPrintf);
}
