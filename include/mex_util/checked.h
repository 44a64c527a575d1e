// Checked wrappers of the host calls: each checks its arguments in a fixed
// order, reports the first misuse as an illegal call naming the calling source
// file and line, and otherwise forwards to the host and returns its result.
// The last two parameters default to the call site, so a call reads
// `mxGetPrChecked(A)` and still reports where it was made.
#ifndef PIXGRAPH_MEX_UTIL_CHECKED_H
#define PIXGRAPH_MEX_UTIL_CHECKED_H

#include <cstddef>
#include <cstdint>

#include "compiler.h"
#include "mex.h"

#define MEXUTIL_CALL_SITE \
  const char *file = PIXGRAPH_CALLER_FILE(), int line = PIXGRAPH_CALLER_LINE()

// Sizes and indices are taken as 64-bit signed values, so a negative or
// too-large argument is seen as such on every host (MATLAB's mwSize is
// unsigned, ours is 32-bit) before it is converted to the host's type.
using mexutil_size = std::int64_t;

// Composes "Illegal call to <callName> on line <line> of "<file>": <problem>"
// into the message buffer (cut at its 512 characters) and raises it; the host
// ends the call there.
void reportIllegalCall(const char *callName, const char *problem, const char *file, int line);

// Stops with "!! Assert '<text>' failed on line <line> in file '<file>'" when
// the condition is false; the text is the condition as written.
void mexUtilAssertAt(bool condition, const char *conditionText, const char *file, int line);
#define mexUtilAssert(condition) mexUtilAssertAt((condition), #condition, __FILE__, __LINE__)

// Unconditional stop with "line <line> in file '<file>'".
void mexUtilFailAt(const char *file, int line);
#define mexUtilFail() mexUtilFailAt(__FILE__, __LINE__)

void mexErrMsgTxtChecked(const char *text, MEXUTIL_CALL_SITE);
int mexCallMATLABChecked(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name,
                         MEXUTIL_CALL_SITE);
char *mxArrayToStringChecked(const mxArray *A, MEXUTIL_CALL_SITE);
void *mxCallocChecked(std::size_t count, std::size_t size, MEXUTIL_CALL_SITE);
mxArray *mxCreateDoubleMatrixChecked(mexutil_size m, mexutil_size n, int complexity,
                                     MEXUTIL_CALL_SITE);
mxArray *mxCreateDoubleScalarChecked(double value, MEXUTIL_CALL_SITE);
mxArray *mxCreateNumericArrayChecked(mexutil_size ndim, const mwSize *dims, int classId,
                                     int complexity, MEXUTIL_CALL_SITE);
mxArray *mxCreateSparseChecked(mexutil_size m, mexutil_size n, mexutil_size nzmax, int complexity,
                               MEXUTIL_CALL_SITE);
mxClassID mxGetClassIDChecked(const mxArray *A, MEXUTIL_CALL_SITE);
void *mxGetDataChecked(const mxArray *A, MEXUTIL_CALL_SITE);
const mwSize *mxGetDimensionsChecked(const mxArray *A, MEXUTIL_CALL_SITE);
mxArray *mxGetFieldChecked(const mxArray *A, mexutil_size index, const char *name,
                           MEXUTIL_CALL_SITE);
mxArray *mxGetFieldByNumberChecked(const mxArray *A, mexutil_size index, int fieldNumber,
                                   MEXUTIL_CALL_SITE);
const char *mxGetFieldNameByNumberChecked(const mxArray *A, int fieldNumber, MEXUTIL_CALL_SITE);
int mxGetFieldNumberChecked(const mxArray *A, const char *name, MEXUTIL_CALL_SITE);
void *mxGetImagDataChecked(const mxArray *A, MEXUTIL_CALL_SITE);
mwIndex *mxGetIrChecked(const mxArray *A, MEXUTIL_CALL_SITE);
mwIndex *mxGetJcChecked(const mxArray *A, MEXUTIL_CALL_SITE);
std::size_t mxGetMChecked(const mxArray *A, MEXUTIL_CALL_SITE);
std::size_t mxGetNChecked(const mxArray *A, MEXUTIL_CALL_SITE);
mwSize mxGetNumberOfDimensionsChecked(const mxArray *A, MEXUTIL_CALL_SITE);
std::size_t mxGetNumberOfElementsChecked(const mxArray *A, MEXUTIL_CALL_SITE);
int mxGetNumberOfFieldsChecked(const mxArray *A, MEXUTIL_CALL_SITE);
double *mxGetPiChecked(const mxArray *A, MEXUTIL_CALL_SITE);
double *mxGetPrChecked(const mxArray *A, MEXUTIL_CALL_SITE);
double mxGetScalarChecked(const mxArray *A, MEXUTIL_CALL_SITE);
bool mxIsComplexChecked(const mxArray *A, MEXUTIL_CALL_SITE);
bool mxIsSparseChecked(const mxArray *A, MEXUTIL_CALL_SITE);

// Owns a buffer that the host handed out (mxArrayToString) and frees it with
// mxFree when it goes out of scope, also when a host error unwinds the call:
// Octave does not reclaim such buffers when a call ends. Call release() to
// free it earlier, before raising an error of the plug-in's own.
class HostText {
 public:
  explicit HostText(char *text) : text_(text) {}
  ~HostText() { release(); }
  HostText(const HostText &) = delete;
  HostText &operator=(const HostText &) = delete;
  const char *get() const { return text_; }
  void release() {
    if (text_ != nullptr) mxFree(text_);
    text_ = nullptr;
  }

 private:
  char *text_;
};

#endif
