// The mx and mex calls of the plug-ins, served from Octave's own arrays, for
// the Octave-native build (<tree>/octave/<name>.oct): inputs are read where
// Octave holds them, and arrays the gateway creates are Octave's arrays from
// the start, so they are handed back without the zero-fill and copy that
// Octave's MEX interface adds to every returned array. The calls are C++
// functions (their names mangled), so they never meet the C functions of
// Octave's own MEX interface in the same process. Class identifiers, sizes and
// indices are Octave's (64-bit signed), as in an Octave MEX build.
#ifndef PIXGRAPH_OCTAVE_NATIVE_API_H
#define PIXGRAPH_OCTAVE_NATIVE_API_H

#include <cstddef>
#include <cstdint>

#include "compiler.h"
#include "mxtypes.h"

namespace pixgraph_native {
class NativeArray;
}

/* Inspection */
std::size_t mxGetM(const pixgraph_native::NativeArray *a);
std::size_t mxGetN(const pixgraph_native::NativeArray *a);
std::size_t mxGetNumberOfElements(const pixgraph_native::NativeArray *a);
mwSize mxGetNumberOfDimensions(const pixgraph_native::NativeArray *a);
const mwSize *mxGetDimensions(const pixgraph_native::NativeArray *a);
mwSize mxGetNzmax(const pixgraph_native::NativeArray *a);
mxClassID mxGetClassID(const pixgraph_native::NativeArray *a);
std::size_t mxGetElementSize(const pixgraph_native::NativeArray *a);
int mxIsDouble(const pixgraph_native::NativeArray *a);
int mxIsSingle(const pixgraph_native::NativeArray *a);
int mxIsSparse(const pixgraph_native::NativeArray *a);
int mxIsComplex(const pixgraph_native::NativeArray *a);
int mxIsChar(const pixgraph_native::NativeArray *a);
int mxIsLogical(const pixgraph_native::NativeArray *a);
int mxIsNumeric(const pixgraph_native::NativeArray *a);
int mxIsStruct(const pixgraph_native::NativeArray *a);
int mxIsEmpty(const pixgraph_native::NativeArray *a);
int mxGetNumberOfFields(const pixgraph_native::NativeArray *a);

/* Data access */
double *mxGetPr(const pixgraph_native::NativeArray *a);
double *mxGetPi(const pixgraph_native::NativeArray *a);
void *mxGetData(const pixgraph_native::NativeArray *a);
void *mxGetImagData(const pixgraph_native::NativeArray *a);
mwIndex *mxGetIr(const pixgraph_native::NativeArray *a);
mwIndex *mxGetJc(const pixgraph_native::NativeArray *a);
double mxGetScalar(const pixgraph_native::NativeArray *a);
char *mxArrayToString(const pixgraph_native::NativeArray *a);
pixgraph_native::NativeArray *mxGetField(const pixgraph_native::NativeArray *a, mwIndex index,
                                         const char *name);
int mxGetFieldNumber(const pixgraph_native::NativeArray *a, const char *name);
pixgraph_native::NativeArray *mxGetFieldByNumber(const pixgraph_native::NativeArray *a,
                                                 mwIndex index, int fieldNumber);
const char *mxGetFieldNameByNumber(const pixgraph_native::NativeArray *a, int fieldNumber);

/* Creation; every created array is zero-filled, a null result means no memory. */
pixgraph_native::NativeArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
pixgraph_native::NativeArray *mxCreateDoubleScalar(double value);
pixgraph_native::NativeArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classId,
                                                    mxComplexity complexity);
pixgraph_native::NativeArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims,
                                                   mxClassID classId, mxComplexity complexity);
pixgraph_native::NativeArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax,
                                             mxComplexity complexity);
void mxDestroyArray(pixgraph_native::NativeArray *a);

/* Allocation; released when the call ends if the gateway has not freed it. */
void *mxCalloc(std::size_t count, std::size_t size);
void *mxMalloc(std::size_t size);
void mxFree(void *p);

/* Errors (they do not return) and printing */
[[noreturn]] void mexErrMsgTxt(const char *text);
[[noreturn]] void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
    PIXGRAPH_PRINTF_FORMAT(2, 3);
int mexPrintf(const char *format, ...) PIXGRAPH_PRINTF_FORMAT(1, 2);

/* A call of an Octave function; its error ends the plug-in's call. */
int mexCallMATLAB(int nlhs, pixgraph_native::NativeArray *plhs[], int nrhs,
                  pixgraph_native::NativeArray *prhs[], const char *name);

#endif
