// Gateway of broadcast_vector_op: broadcast_vector_op(A, v, op, direction)
// multiplies A element by element with v replicated along its rows ("row")
// or columns ("col"), over A itself, or into a new array B when one output
// is requested. Every host call goes through the checked wrappers.
#include <cstddef>
#include <cstring>

#include "discretise/broadcast_vector_op_kernel.h"
#include "mex_util/checked.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"

namespace {

using pixgraph::BroadcastDirection;

enum class Operator { product, plus, unknown };

// The pointers the kernel works on; the imaginary ones are null for a real
// array, the destination ones null when the result goes over A.
template <class T>
struct Parts {
  T *br = nullptr, *bi = nullptr;
  const T *vr = nullptr, *vi = nullptr;
  T *ar = nullptr, *ai = nullptr;  // A's own storage, written in place
};

// Imaginary part before real part, for the new output (when there is one),
// then v, then A.
Parts<double> doubleParts(const mxArray *B, const mxArray *v, const mxArray *A) {
  Parts<double> p;
  if (B != nullptr) {
    p.bi = mxGetPiChecked(B);
    p.br = mxGetPrChecked(B);
  }
  p.vi = mxGetPiChecked(v);
  p.vr = mxGetPrChecked(v);
  p.ai = mxGetPiChecked(A);
  p.ar = mxGetPrChecked(A);
  return p;
}

Parts<float> singleParts(const mxArray *B, const mxArray *v, const mxArray *A) {
  Parts<float> p;
  if (B != nullptr) {
    p.bi = static_cast<float *>(mxGetImagDataChecked(B));
    p.br = static_cast<float *>(mxGetDataChecked(B));
  }
  p.vi = static_cast<const float *>(mxGetImagDataChecked(v));
  p.vr = static_cast<const float *>(mxGetDataChecked(v));
  p.ai = static_cast<float *>(mxGetImagDataChecked(A));
  p.ar = static_cast<float *>(mxGetDataChecked(A));
  return p;
}

// The new output, if one was made, is the plug-in's until the call returns:
// it goes before an error of the plug-in's own ends the call.
void dropOutput(mxArray *plhs[], mxArray *&B) {
  if (B == nullptr) return;
  plhs[0] = nullptr;
  mxDestroyArray(B);
  B = nullptr;
}

// What the wrappers leave open and the kernel cannot survive: no elements in
// v (the group count would divide by zero), sparse storage (its values are
// fewer than its elements), and, for single A, a v of another class.
void checkOperands(mxArray *plhs[], mxArray *&B, const mxArray *A, const mxArray *v, std::size_t n,
                   mxClassID classId) {
  const bool sparse = mxIsSparseChecked(A) || mxIsSparseChecked(v);
  const bool otherClass = classId == mxSINGLE_CLASS && mxGetClassIDChecked(v) != mxSINGLE_CLASS;
  const char *id = nullptr, *text = nullptr;
  if (n == 0) {
    id = "broadcast_vector_op:emptyVector";
    text = "v (input 2) has no elements; it must hold at least one value to replicate.";
  } else if (sparse) {
    id = "broadcast_vector_op:sparse";
    text = "A (input 1) and v (input 2) must be full arrays; convert them with full().";
  } else if (otherClass) {
    id = "broadcast_vector_op:vectorClass";
    text = "v (input 2) must be single, as A (input 1) is; convert it with single().";
  }
  if (id != nullptr) {
    dropOutput(plhs, B);
    mexErrMsgIdAndTxt(id, "%s", text);
  }
}

template <class T>
void multiply(const Parts<T> &p, bool inPlace, BroadcastDirection direction, std::size_t n,
              std::size_t g) {
  // In place the results go over A's own storage.
  T *br = inPlace ? p.ar : p.br;
  T *bi = inPlace ? p.ai : p.bi;
  const pixgraph::parallel::Blocks blocks = pixgraph::broadcastBlocks(direction, n, g);
  const int threads =
      pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kStreamingGrain);
  pixgraph::broadcastProduct<T, std::size_t>(blocks, threads, direction, p.ar, p.ai, p.vr, p.vi, br,
                                             bi, n, g);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 4, "broadcast_vector_op:nargin",
                          "broadcast_vector_op needs four inputs: A, v, the operator and the "
                          "direction");
  const mxArray *A = prhs[0];
  const mxArray *v = prhs[1];
  const std::size_t n = mxGetNumberOfElementsChecked(v);
  const std::size_t elements = mxGetNumberOfElementsChecked(A);
  const mxClassID classId = mxGetClassIDChecked(A);
  const bool complex = mxIsComplexChecked(A);

  // Both texts are freed before any message of the plug-in's own is raised.
  HostText opText(mxArrayToStringChecked(prhs[2]));
  HostText directionText(mxArrayToStringChecked(prhs[3]));
  const char *d = directionText.get();
  const bool directionKnown = std::strcmp(d, "row") == 0 || std::strcmp(d, "col") == 0;
  const BroadcastDirection direction =
      std::strcmp(d, "col") == 0 ? BroadcastDirection::col : BroadcastDirection::row;
  const Operator op = std::strcmp(opText.get(), ".*") == 0  ? Operator::product
                      : std::strcmp(opText.get(), "+") == 0 ? Operator::plus
                                                            : Operator::unknown;
  opText.release();
  directionText.release();
  if (!directionKnown) mexErrMsgTxtChecked("enter col or row\n");
  if (op == Operator::plus) mexErrMsgTxtChecked("todo\n");
  if (op == Operator::unknown) mexErrMsgTxtChecked("enter +,.*\n");
  // With two or more outputs the host fails the call for the outputs left
  // unset, so writing the result over A would change the caller's array in
  // a call that fails.
  if (nlhs > 1) {
    mexErrMsgIdAndTxt("broadcast_vector_op:nargout",
                      "broadcast_vector_op returns at most one output, B; %d were requested.",
                      nlhs);
  }

  mxArray *B = nullptr;
  if (nlhs == 1) {
    const mwSize *dims = mxGetDimensionsChecked(A);
    const mwSize ndim = mxGetNumberOfDimensionsChecked(A);
    B = mxCreateNumericArrayChecked(ndim, dims, classId, complex ? mxCOMPLEX : mxREAL);
    if (B == nullptr) {
      mexErrMsgIdAndTxt("broadcast_vector_op:outOfMemory",
                        "Not enough memory for the result, an array of %llu elements.",
                        static_cast<unsigned long long>(elements));
    }
    plhs[0] = B;
  }

  if (classId == mxDOUBLE_CLASS) {
    const Parts<double> parts = doubleParts(B, v, A);
    checkOperands(plhs, B, A, v, n, classId);
    multiply(parts, B == nullptr, direction, n, elements / n);
  } else if (classId == mxSINGLE_CLASS) {
    const Parts<float> parts = singleParts(B, v, A);
    checkOperands(plhs, B, A, v, n, classId);
    multiply(parts, B == nullptr, direction, n, elements / n);
  } else {
    dropOutput(plhs, B);
    mexErrMsgTxtChecked("wrong input class type\n");
  }
}
