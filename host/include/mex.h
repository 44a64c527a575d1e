/* The C interface that plug-ins see when they are built against the project's
 * own MEX host (libmexhost). It declares the mx and mex calls the plug-ins use,
 * with the class identifiers and array layout of the real hosts. Sizes and
 * sparse indices are 32-bit signed here, so plug-in code must never assume the
 * index width: Octave's are 64-bit, MATLAB's are size_t. */
#ifndef PIXGRAPH_OWN_MEX_H
#define PIXGRAPH_OWN_MEX_H

#include <stddef.h>
#include <stdint.h>

#include "compiler.h"

#define PIXGRAPH_OWN_HOST 1

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t mwSize;
typedef int32_t mwIndex;
typedef int32_t mwSignedIndex;

typedef char mxChar;
typedef unsigned char mxLogical;

typedef struct mxArray_tag mxArray;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS = 1,
  mxSTRUCT_CLASS = 2,
  mxLOGICAL_CLASS = 3,
  mxCHAR_CLASS = 4,
  mxVOID_CLASS = 5,
  mxDOUBLE_CLASS = 6,
  mxSINGLE_CLASS = 7,
  mxINT8_CLASS = 8,
  mxUINT8_CLASS = 9,
  mxINT16_CLASS = 10,
  mxUINT16_CLASS = 11,
  mxINT32_CLASS = 12,
  mxUINT32_CLASS = 13,
  mxINT64_CLASS = 14,
  mxUINT64_CLASS = 15,
  mxFUNCTION_CLASS = 16
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* The gateway every plug-in exports: the declaration itself keeps it visible. */
PIXGRAPH_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* Inspection */
size_t mxGetM(const mxArray *a);
size_t mxGetN(const mxArray *a);
size_t mxGetNumberOfElements(const mxArray *a);
mwSize mxGetNumberOfDimensions(const mxArray *a);
const mwSize *mxGetDimensions(const mxArray *a);
mwSize mxGetNzmax(const mxArray *a);
mxClassID mxGetClassID(const mxArray *a);
size_t mxGetElementSize(const mxArray *a);
int mxIsDouble(const mxArray *a);
int mxIsSingle(const mxArray *a);
int mxIsSparse(const mxArray *a);
int mxIsComplex(const mxArray *a);
int mxIsChar(const mxArray *a);
int mxIsLogical(const mxArray *a);
int mxIsNumeric(const mxArray *a);
int mxIsStruct(const mxArray *a);
int mxIsEmpty(const mxArray *a);
int mxGetNumberOfFields(const mxArray *a);

/* Data access */
double *mxGetPr(const mxArray *a);
double *mxGetPi(const mxArray *a);
void *mxGetData(const mxArray *a);
void *mxGetImagData(const mxArray *a);
mwIndex *mxGetIr(const mxArray *a);
mwIndex *mxGetJc(const mxArray *a);
double mxGetScalar(const mxArray *a);
char *mxArrayToString(const mxArray *a);
mxArray *mxGetField(const mxArray *a, mwIndex index, const char *name);
int mxGetFieldNumber(const mxArray *a, const char *name);
mxArray *mxGetFieldByNumber(const mxArray *a, mwIndex index, int fieldNumber);
const char *mxGetFieldNameByNumber(const mxArray *a, int fieldNumber);

/* Creation; every created array is zero-filled, a null result means no memory. */
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
mxArray *mxCreateDoubleMatrix_700(mwSize m, mwSize n, mxComplexity complexity);
mxArray *mxCreateDoubleScalar(double value);
mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classId, mxComplexity complexity);
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID classId,
                              mxComplexity complexity);
mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity);
mxArray *mxCreateString(const char *text);
mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int fieldCount, const char **fieldNames);
void mxSetFieldByNumber(mxArray *a, mwIndex index, int fieldNumber, mxArray *value);
void mxDestroyArray(mxArray *a);

/* Allocation; zero-filled, released by the host when the call ends. */
void *mxCalloc(size_t count, size_t size);
void *mxMalloc(size_t size);
void mxFree(void *p);

/* Errors (they do not return) and printing */
void mexErrMsgTxt(const char *text);
/* The formats are checked against their arguments, so a mismatch (say, a size
 * printed with the wrong width) fails the build here. */
void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
    PIXGRAPH_PRINTF_FORMAT(2, 3);
int mexPrintf(const char *format, ...) PIXGRAPH_PRINTF_FORMAT(1, 2);

/* Calling back into the host's own functions: "sum", and "maxNumCompThreads"
 * where the test gives its answer (mexhost::CallOptions). mexCallMATLAB raises
 * the function's error; mexCallMATLABWithTrap returns null when the function
 * succeeded, otherwise the error as an array (a structure with the fields
 * identifier and message, where MATLAB gives an MException), which the
 * plug-in destroys. */
int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name);
mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                               const char *name);

#ifdef __cplusplus
}
#endif

#endif
