// Options-structure helpers. Their failures name this file: a missing field
// surfaces as the failed assertion "isField(A,fname)".
#include "mex_util/options.h"

#include <cmath>
#include <limits>

namespace {

// Dimensions are 64-bit in Octave; an int out-parameter cannot hold more.
int dimToInt(mwSize d) {
  if (static_cast<std::uint64_t>(d) > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
    mexErrMsgIdAndTxt("mex_util:tooLarge", "Array dimension %.0f does not fit a 32-bit integer.",
                      static_cast<double>(d));
  return static_cast<int>(d);
}

std::int32_t truncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// A host that hands back null from mxCalloc (rather than ending the call)
// must not have it written through.
void outOfMemory(std::size_t count) {
  mexErrMsgIdAndTxt("mex_util:outOfMemory", "Not enough memory for %.0f int32 values.",
                    static_cast<double>(count));
}

}  // namespace

void getDims3(const mxArray *A, int &d0, int &d1, int &d2) {
  if (mxGetNumberOfDimensionsChecked(A) > 2) {
    const mwSize *dims = mxGetDimensionsChecked(A);
    d0 = dimToInt(dims[0]);
    d1 = dimToInt(dims[1]);
    d2 = dimToInt(dims[2]);
  } else {
    d0 = dimToInt(static_cast<mwSize>(mxGetMChecked(A)));
    d1 = dimToInt(static_cast<mwSize>(mxGetNChecked(A)));
    d2 = 1;
  }
}

int getThirdDim(const mxArray *A) {
  if (mxGetNumberOfDimensionsChecked(A) > 2) return dimToInt(mxGetDimensionsChecked(A)[2]);
  return 1;
}

std::int32_t *toInt32Array(const mxArray *A) {
  switch (mxGetClassIDChecked(A)) {
    case mxDOUBLE_CLASS: {
      // A sparse array stores fewer values than its m * n elements.
      if (mxIsSparseChecked(A)) break;
      const std::size_t count = mxGetNChecked(A) * mxGetMChecked(A);
      if (count < 1) return nullptr;
      auto *out = static_cast<std::int32_t *>(mxCallocChecked(count, 4));
      if (out == nullptr) outOfMemory(count);
      const double *values = mxGetPrChecked(A);
      for (std::size_t k = 0; k < count; ++k) out[k] = truncateToInt32(values[k]);
      return out;
    }
    case mxINT32_CLASS:
      return static_cast<std::int32_t *>(mxGetDataChecked(A));
    default:
      break;
  }
  mexUtilFail();
  return nullptr;
}

std::int32_t *newFilledInt32Array(int n, std::int32_t value) {
  if (n == 0) return nullptr;
  auto *out = static_cast<std::int32_t *>(mxCallocChecked(static_cast<std::size_t>(n), 4));
  if (out == nullptr) outOfMemory(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) out[k] = value;
  return out;
}

std::vector<std::string> getFieldNames(const mxArray *A) {
  const int n = mxGetNumberOfFieldsChecked(A);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) names.emplace_back(mxGetFieldNameByNumberChecked(A, k));
  return names;
}

bool isField(const mxArray *A, const std::string &fname) {
  for (const std::string &name : getFieldNames(A))
    if (name == fname) return true;
  return false;
}

mxArray *getStructField(const mxArray *A, int index, const std::string &fname) {
  // The condition's text is part of the message: keep it as written.
  // clang-format off
  mexUtilAssert(isField(A,fname));
  // clang-format on
  return mxGetFieldByNumberChecked(A, index, mxGetFieldNumberChecked(A, fname.c_str()));
}

void getString(const mxArray *A, std::string &out) {
  // The condition is reported as the host call it checks.
  mexUtilAssertAt(mxGetClassIDChecked(A) == mxCHAR_CLASS, "mxGetClassID(A)==mxCHAR_CLASS", __FILE__,
                  __LINE__);
  const HostText text(mxArrayToStringChecked(A));
  out = text.get();
}

void getStringField(const mxArray *A, int index, const std::string &fname, std::string &out) {
  getString(getStructField(A, index, fname), out);
}
