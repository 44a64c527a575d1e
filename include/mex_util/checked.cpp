// The checked wrappers and the three ways the layer stops a call: an illegal
// call, a failed assertion and a plain stop. Every check runs before the host
// is called, in the order the wrapper lists them; the first failure reports.
#include "mex_util/checked.h"

#include <cstdio>
#include <limits>

namespace {

// One report is ever in flight, since the host's error call does not return.
char messageBuffer[512];

// mwSize is 32-bit signed here, 64-bit signed in Octave and size_t in MATLAB.
constexpr mexutil_size maxHostSize() {
  // With a 32-bit mwSize the comparison is true and the limit is 2147483647. With a 64-bit signed
  // type or size_t it is false and the limit is the int64 maximum, so the cast to the signed
  // mexutil_size can't wrap and the upper-range checks below can't fire.
  return std::numeric_limits<mwSize>::max() < std::numeric_limits<mexutil_size>::max()
             ? static_cast<mexutil_size>(std::numeric_limits<mwSize>::max())
             : std::numeric_limits<mexutil_size>::max();
}

// Complexity arrives as a plain int and is tested before the cast to mxComplexity, so a value such
// as 2 is reported and never becomes an enum value.
bool isComplexity(int complexity) { return complexity == 0 || complexity == 1; }

}  // namespace

// The wrappers below have no return after calling this. They rely on the host's error call not
// coming back, otherwise they would go on to use the argument just found bad.
void reportIllegalCall(const char *callName, const char *problem, const char *file, int line) {
  std::snprintf(messageBuffer, sizeof messageBuffer, "Illegal call to %s on line %d of \"%s\": %s",
                callName, line, file, problem);
  mexErrMsgTxt(messageBuffer);
}

// The caller has evaluated the condition already, and NDEBUG does not remove the check, so side
// effects in an asserted expression happen in every build.
void mexUtilAssertAt(bool condition, const char *conditionText, const char *file, int line) {
  if (!condition) {
    // The condition text is passed as an argument, not as the format, so a percent sign in
    // something like n % 2 == 0 is printed as written.
    mexErrMsgIdAndTxt("", "!! Assert '%s' failed on line %d in file '%s'\n", conditionText, line,
                      file);
  }
}

void mexUtilFailAt(const char *file, int line) {
  mexErrMsgIdAndTxt("", "line %d in file '%s'\n", line, file);
}

// Both paths end in the host's error call. The call site is used only for a null text; a valid
// text is raised without file or line.
void mexErrMsgTxtChecked(const char *text, const char *file, int line) {
  if (text == nullptr) reportIllegalCall("mexErrMsgTxt", "Invalid NULL input", file, line);
  mexErrMsgTxt(text);
}

int mexCallMATLABChecked(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name,
                         const char *file, int line) {
  const char *call = "mexCallMATLAB";
  if (nlhs < 0) reportIllegalCall(call, "Invalid negative input (input #1)", file, line);
  // plhs must be non-null even when nlhs is 0, whereas prhs below may be null as long as nrhs is
  // 0.
  if (plhs == nullptr) reportIllegalCall(call, "Invalid NULL input (input #2)", file, line);
  if (nrhs < 0) reportIllegalCall(call, "Invalid negative input (input #3)", file, line);
  if (prhs == nullptr && nrhs > 0)
    reportIllegalCall(call, "Invalid NULL input (input #4)", file, line);
  if (name == nullptr) reportIllegalCall(call, "Invalid NULL input (input #5)", file, line);
  // The host's status is handed back unchanged; interpreting a nonzero result is left to the
  // caller.
  return mexCallMATLAB(nlhs, plhs, nrhs, prhs, name);
}

// The caller receives a non-null buffer that it must free with mxFree, most simply by giving it to
// HostText.
char *mxArrayToStringChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr)
    reportIllegalCall("mxArrayToString", "Invalid NULL input (input #1)", file, line);
  char *text = mxArrayToString(A);
  // This check has to follow the host call, because a null result is the only sign of failure. It
  // doesn't tell the two causes apart, so the message names both.
  if (text == nullptr)
    reportIllegalCall("mxArrayToString", "non-character array / out of memory", file, line);
  return text;
}

void *mxCallocChecked(std::size_t count, std::size_t size, const char *file, int line) {
  // Both parameters are unsigned, so zero is the only nonpositive value that these two checks can
  // meet.
  if (count == 0) reportIllegalCall("mxCalloc", "Invalid nonpositive input (input #1)", file, line);
  if (size == 0) reportIllegalCall("mxCalloc", "Invalid nonpositive input (input #2)", file, line);
  return mxCalloc(count, size);
}

// Zero dimensions pass and give an empty matrix.
mxArray *mxCreateDoubleMatrixChecked(mexutil_size m, mexutil_size n, int complexity,
                                     const char *file, int line) {
  const char *call = "mxCreateDoubleMatrix";
  if (m < 0) reportIllegalCall(call, "Invalid negative input (input #1)", file, line);
  if (n < 0) reportIllegalCall(call, "Invalid negative input (input #2)", file, line);
  if (!isComplexity(complexity))
    reportIllegalCall(call, "Invalid complexity (input #3)", file, line);
  // The upper bounds come after the sign and complexity checks. On a host with a 32-bit mwSize, m
  // = 3000000000 is reported here; the cast below would otherwise turn it into -1294967296.
  if (m > maxHostSize())
    reportIllegalCall(call, "Invalid out-of-range input (input #1)", file, line);
  if (n > maxHostSize())
    reportIllegalCall(call, "Invalid out-of-range input (input #2)", file, line);
  return mxCreateDoubleMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n),
                              static_cast<mxComplexity>(complexity));
}

// Any double is acceptable, NaN and infinities included, so nothing is checked and the call site
// stays unnamed. The parameters keep the signature like the other wrappers'.
mxArray *mxCreateDoubleScalarChecked(double value, const char *, int) {
  return mxCreateDoubleScalar(value);
}

mxArray *mxCreateNumericArrayChecked(mexutil_size ndim, const mwSize *dims, int classId,
                                     int complexity, const char *file, int line) {
  const char *call = "mxCreateNumericArray";
  if (ndim < 0) reportIllegalCall(call, "Invalid negative input (input #1)", file, line);
  // Only the pointer is checked. The entries of dims are already in the host's type, so the caller
  // must have made sure that they fit it.
  if (dims == nullptr && ndim > 0)
    reportIllegalCall(call, "Invalid NULL input (input #2)", file, line);
  // Class numbers 6 to 15 are accepted, both ends included; 5 and 16 are refused before the cast
  // to mxClassID.
  if (classId < 6 || classId > 15)
    reportIllegalCall(call, "Invalid class type (input #3)", file, line);
  if (!isComplexity(complexity))
    reportIllegalCall(call, "Invalid complexity (input #4)", file, line);
  if (ndim > maxHostSize())
    reportIllegalCall(call, "Invalid out-of-range input (input #1)", file, line);
  return mxCreateNumericArray(static_cast<mwSize>(ndim), dims, static_cast<mxClassID>(classId),
                              static_cast<mxComplexity>(complexity));
}

// nzmax gets the same sign and range checks as the dimensions, but it is not compared with m times
// n. Zero is accepted.
mxArray *mxCreateSparseChecked(mexutil_size m, mexutil_size n, mexutil_size nzmax, int complexity,
                               const char *file, int line) {
  const char *call = "mxCreateSparse";
  if (m < 0) reportIllegalCall(call, "Invalid negative input (input #1)", file, line);
  if (n < 0) reportIllegalCall(call, "Invalid negative input (input #2)", file, line);
  if (nzmax < 0) reportIllegalCall(call, "Invalid negative input (input #3)", file, line);
  if (!isComplexity(complexity))
    reportIllegalCall(call, "Invalid complexity (input #4)", file, line);
  if (m > maxHostSize())
    reportIllegalCall(call, "Invalid out-of-range input (input #1)", file, line);
  if (n > maxHostSize())
    reportIllegalCall(call, "Invalid out-of-range input (input #2)", file, line);
  if (nzmax > maxHostSize())
    reportIllegalCall(call, "Invalid out-of-range input (input #3)", file, line);
  return mxCreateSparse(static_cast<mwSize>(m), static_cast<mwSize>(n), static_cast<mwSize>(nzmax),
                        static_cast<mxComplexity>(complexity));
}

mxClassID mxGetClassIDChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetClassID", "Invalid NULL input", file, line);
  return mxGetClassID(A);
}

// An array of any class is accepted, so the caller must know the element type before casting the
// pointer. mxGetPrChecked is the stricter choice for doubles.
void *mxGetDataChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetData", "Invalid NULL input", file, line);
  return mxGetData(A);
}

// The pointer refers to the array's own dimension list, which has as many entries as
// mxGetNumberOfDimensions says; it must not be freed.
const mwSize *mxGetDimensionsChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr)
    reportIllegalCall("mxGetDimensions", "Invalid NULL input (input #1)", file, line);
  return mxGetDimensions(A);
}

mxArray *mxGetFieldChecked(const mxArray *A, mexutil_size index, const char *name, const char *file,
                           int line) {
  const char *call = "mxGetField";
  if (A == nullptr) reportIllegalCall(call, "Invalid NULL input (input #1)", file, line);
  if (!mxIsStruct(A))
    reportIllegalCall(call, "Invalid non-structure array input (input #1)", file, line);
  // The sign is tested before the cast to size_t below, which would turn -1 into a huge value and
  // have it reported as out of range. With an empty structure array, index 0 already fails the
  // next check.
  if (index < 0) reportIllegalCall(call, "Invalid negative input (input #2)", file, line);
  if (static_cast<std::size_t>(index) >= mxGetNumberOfElements(A))
    reportIllegalCall(call, "Invalid out_of_range input (input #2)", file, line);
  if (name == nullptr) reportIllegalCall(call, "Invalid NULL input (input #3)", file, line);
  mxArray *field = mxGetField(A, static_cast<mwIndex>(index), name);
  // A null from the host becomes a stop, so callers can use the result without testing it.
  if (field == nullptr)
    reportIllegalCall(call, "No such field in input array (input #1)", file, line);
  return field;
}

// Index and field number both count from zero. Unlike mxGetFieldChecked, this hands the host's
// result back without testing it for null.
mxArray *mxGetFieldByNumberChecked(const mxArray *A, mexutil_size index, int fieldNumber,
                                   const char *file, int line) {
  const char *call = "mxGetFieldByNumber";
  if (A == nullptr) reportIllegalCall(call, "Invalid NULL input (input #1)", file, line);
  if (!mxIsStruct(A))
    reportIllegalCall(call, "Invalid non-structure array input (input #1)", file, line);
  if (index < 0) reportIllegalCall(call, "Invalid negative input (input #2)", file, line);
  if (static_cast<std::size_t>(index) >= mxGetNumberOfElements(A))
    reportIllegalCall(call, "Invalid out-of-range input (input #2)", file, line);
  if (fieldNumber < 0) reportIllegalCall(call, "Invalid negative input (input #3)", file, line);
  // With three fields, numbers 0 to 2 pass and 3 is refused. The structure check above must come
  // first, since the field count is meaningful only for a structure.
  if (fieldNumber >= mxGetNumberOfFields(A))
    reportIllegalCall(call, "Invalid out-of-range input (input #3)", file, line);
  return mxGetFieldByNumber(A, static_cast<mwIndex>(index), fieldNumber);
}

const char *mxGetFieldNameByNumberChecked(const mxArray *A, int fieldNumber, const char *file,
                                          int line) {
  const char *call = "mxGetFieldNameByNumber";
  if (A == nullptr) reportIllegalCall(call, "Invalid NULL input (input #1)", file, line);
  if (!mxIsStruct(A))
    reportIllegalCall(call, "Invalid non-structure array input (input #1)", file, line);
  // This also catches the -1 that a lookup by name gives for an unknown field when it is passed on
  // untested.
  if (fieldNumber < 0) reportIllegalCall(call, "Invalid negative input (input #2)", file, line);
  return mxGetFieldNameByNumber(A, fieldNumber);
}

int mxGetFieldNumberChecked(const mxArray *A, const char *name, const char *file, int line) {
  const char *call = "mxGetFieldNumber";
  if (A == nullptr) reportIllegalCall(call, "Invalid NULL input (input #1)", file, line);
  if (!mxIsStruct(A))
    reportIllegalCall(call, "Invalid non-structure array input (input #1)", file, line);
  if (name == nullptr) reportIllegalCall(call, "Invalid NULL input (input #2)", file, line);
  // A name that the structure lacks is no illegal call: the host's -1 is returned, so this can be
  // used to ask whether a field exists.
  return mxGetFieldNumber(A, name);
}

void *mxGetImagDataChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetImagData", "Invalid NULL input (input #1)", file, line);
  // Structures, cells and other classes without numeric, logical or character data are refused. A
  // real array passes, so ask mxIsComplexChecked before reading through the result.
  if (!mxIsNumeric(A) && !mxIsLogical(A) && !mxIsChar(A))
    reportIllegalCall("mxGetImagData", "invalid array input (input #1)", file, line);
  return mxGetImagData(A);
}

// Row indices count from zero; those of column j lie at positions Jc[j] to Jc[j+1] - 1.
mwIndex *mxGetIrChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetIr", "Invalid NULL input (input #1)", file, line);
  if (!mxIsSparse(A))
    reportIllegalCall("mxGetIr", "Invalid non-sparse input (input #1)", file, line);
  return mxGetIr(A);
}

// The array has one entry more than the matrix has columns, and the last one is the number of
// stored values, which shareStorage uses as its count.
mwIndex *mxGetJcChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetJc", "Invalid NULL input (input #1)", file, line);
  if (!mxIsSparse(A))
    reportIllegalCall("mxGetJc", "Invalid non-sparse input (input #1)", file, line);
  return mxGetJc(A);
}

std::size_t mxGetMChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetM", "Invalid NULL input (input #1)", file, line);
  return mxGetM(A);
}

// For an array of more than two dimensions this is the product of all dimensions after the first:
// 2 x 3 x 4 gives 12, while mxGetM gives 2.
std::size_t mxGetNChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetN", "Invalid NULL input (input #1)", file, line);
  return mxGetN(A);
}

// The host counts at least two dimensions, even for a scalar, which is why requireFullDoubleMatrix
// compares with exactly 2.
mwSize mxGetNumberOfDimensionsChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr)
    reportIllegalCall("mxGetNumberOfDimensions", "Invalid NULL input (input #1)", file, line);
  return mxGetNumberOfDimensions(A);
}

std::size_t mxGetNumberOfElementsChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr)
    reportIllegalCall("mxGetNumberOfElements", "Invalid NULL input (input #1)", file, line);
  return mxGetNumberOfElements(A);
}

int mxGetNumberOfFieldsChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr)
    reportIllegalCall("mxGetNumberOfFields", "Invalid NULL input (input #1)", file, line);
  // mxGetFieldByNumberChecked makes this test itself and then asks the host directly, so a misuse
  // there is reported under its own name.
  if (!mxIsStruct(A))
    reportIllegalCall("mxGetNumberOfFields", "Invalid non-structure input", file, line);
  return mxGetNumberOfFields(A);
}

double *mxGetPiChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetPi", "Invalid NULL input (input #1)", file, line);
  // Only the class is checked, so a real double array passes; the caller must know that there is
  // an imaginary part.
  if (!mxIsDouble(A))
    reportIllegalCall("mxGetPi", "input array is not a double (input #1)", file, line);
  return mxGetPi(A);
}

double *mxGetPrChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetPr", "Invalid NULL input", file, line);
  // A sparse double matrix passes too. Its pointer then covers the stored values only, not m times
  // n elements.
  if (!mxIsDouble(A))
    reportIllegalCall("mxGetPr", "input array is not a double (input #1)", file, line);
  return mxGetPr(A);
}

// Only null is refused here. The caller must rule out an empty array first, as readNumber does
// through requireNumber.
double mxGetScalarChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxGetScalar", "Invalid NULL input", file, line);
  return mxGetScalar(A);
}

bool mxIsComplexChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxIsComplex", "Invalid NULL input (input #1)", file, line);
  return mxIsComplex(A);
}

// When called through CheckedCalls, the null report is not reached, because the checks there test
// for null first and raise their own message.
bool mxIsSparseChecked(const mxArray *A, const char *file, int line) {
  if (A == nullptr) reportIllegalCall("mxIsSparse", "Invalid NULL input (input #1)", file, line);
  return mxIsSparse(A);
}
