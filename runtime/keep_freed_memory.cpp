// Gateway of keep_freed_memory: [kept, depth] = keep_freed_memory(on) opens
// (on true) or ends (on false) a request that the host process's allocator
// keep freed memory for reuse (runtime/heap_reuse.h); kept says whether it
// does after the call, depth how many requests are open. Calls the host
// directly; the open requests are the plug-in's only state.
#include "mex.h"
#include "runtime/heap_reuse.h"

namespace {

// The requests open in this process.
pixgraph::HeapReuse requests;

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs != 1) {
    mexErrMsgIdAndTxt("keep_freed_memory:nargin",
                      "keep_freed_memory needs one input, true or false; got %d.", nrhs);
  }
  if (nlhs > 2) {
    mexErrMsgIdAndTxt("keep_freed_memory:nargout",
                      "keep_freed_memory has at most two outputs; %d were asked for.", nlhs);
  }
  const mxArray *on = prhs[0];
  const bool scalar = on != nullptr && mxGetNumberOfElements(on) == 1 && !mxIsComplex(on) &&
                      !mxIsSparse(on) && (mxIsLogical(on) || mxIsNumeric(on));
  const double value = scalar ? mxGetScalar(on) : -1.0;
  if (!(value == 0.0 || value == 1.0)) {
    mexErrMsgIdAndTxt("keep_freed_memory:input",
                      "The input must be true or false (a real scalar, 1 or 0).");
  }
  if (value == 0.0 && requests.depth == 0) {
    mexErrMsgIdAndTxt("keep_freed_memory:unbalanced",
                      "keep_freed_memory(false) ends a request that keep_freed_memory(true) "
                      "opened; none is open.");
  }
  // The outputs first, so that a failed creation leaves the requests as
  // they were.
  mxArray *kept = mxCreateNumericMatrix(1, 1, mxLOGICAL_CLASS, mxREAL);
  mxArray *depth = kept != nullptr && nlhs > 1 ? mxCreateDoubleMatrix(1, 1, mxREAL) : nullptr;
  if (kept == nullptr || (nlhs > 1 && depth == nullptr)) {
    if (kept != nullptr) mxDestroyArray(kept);
    mexErrMsgIdAndTxt("keep_freed_memory:outOfMemory", "Not enough memory for the outputs.");
  }
  if (value == 1.0) {
    pixgraph::beginHeapReuse(requests);
  } else {
    pixgraph::endHeapReuse(requests);
  }
  *static_cast<mxLogical *>(mxGetData(kept)) = requests.active;
  plhs[0] = kept;
  if (depth != nullptr) {
    *mxGetPr(depth) = static_cast<double>(requests.depth);
    plhs[1] = depth;
  }
}
