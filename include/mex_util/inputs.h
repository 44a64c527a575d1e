// The checks a gateway makes of its inputs beyond what the host calls check:
// their number, a number given as an array, a whole number in a range, a
// full or sparse double array and how many values it holds. Each ends the
// call through the host's error call with the identifier the gateway passes
// (<plug-in>:<reason>) and a message that names the input (what, such as
// "x (input 1)") and what was expected; none ever reads past an array.
#ifndef PIXGRAPH_MEX_UTIL_INPUTS_H
#define PIXGRAPH_MEX_UTIL_INPUTS_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "mex.h"

namespace pixgraph {

// Fewer than needed inputs: "<usage>; got <nrhs>.", usage saying which.
inline void requireInputs(int nrhs, int needed, const char *id, const char *usage) {
  if (nrhs < needed) mexErrMsgIdAndTxt(id, "%s; got %d.", usage, nrhs);
}

// A number given as an array whose first element is used: present,
// non-empty, full and numeric, logical or char.
inline void requireNumber(const mxArray *a, const char *id, const char *what) {
  if (a == nullptr || mxGetNumberOfElements(a) == 0 || mxIsSparse(a) ||
      !(mxIsNumeric(a) || mxIsLogical(a) || mxIsChar(a))) {
    mexErrMsgIdAndTxt(id,
                      "%s must be a real number (a non-empty full numeric array, whose first "
                      "element is used).",
                      what);
  }
}

// That number, as a double.
inline double readNumber(const mxArray *a, const char *id, const char *what) {
  requireNumber(a, id, what);
  return mxGetScalar(a);
}

// value truncated toward zero, which must lie in lo .. hi (NaN never does).
inline std::int32_t wholeNumber(double value, std::int32_t lo, std::int32_t hi, const char *id,
                                const char *what) {
  const double t = std::trunc(value);
  if (!(t >= lo && t <= hi)) {
    mexErrMsgIdAndTxt(id,
                      "%s must be a whole number from %d to %d after truncation toward zero; got "
                      "%g.",
                      what, static_cast<int>(lo), static_cast<int>(hi), value);
  }
  return static_cast<std::int32_t>(t);
}

// Whether a double array may hold imaginary values, which the kernels that
// take it never read.
enum class Parts { real, realOrComplex };

// A full double array, so that its values are its elements.
inline void requireFullDouble(const mxArray *a, const char *id, const char *what,
                              Parts parts = Parts::real) {
  if (a == nullptr || !mxIsDouble(a) || mxIsSparse(a) || (parts == Parts::real && mxIsComplex(a))) {
    mexErrMsgIdAndTxt(id, "%s must be a full %sdouble array.", what,
                      parts == Parts::real ? "real " : "");
  }
}

// At least count elements in a; why says what they stand for ("as many as
// W (input 2) has rows").
inline void requireValues(const mxArray *a, std::uint64_t count, const char *id, const char *what,
                          const char *why) {
  const std::uint64_t have = mxGetNumberOfElements(a);
  if (have < count) {
    mexErrMsgIdAndTxt(id, "%s must hold at least %llu value%s, %s; got %llu.", what,
                      static_cast<unsigned long long>(count), count == 1 ? "" : "s", why,
                      static_cast<unsigned long long>(have));
  }
}

// A sparse double matrix, whose values are doubles.
inline void requireSparseDouble(const mxArray *a, const char *id, const char *what) {
  if (a == nullptr || !mxIsDouble(a) || !mxIsSparse(a))
    mexErrMsgIdAndTxt(id, "%s must be a sparse double matrix.", what);
}

// A matrix of order rows, read column by column as rows: no fewer columns
// than rows.
inline void requireSquare(std::size_t rows, std::size_t columns, const char *id, const char *what) {
  if (rows > columns) {
    mexErrMsgIdAndTxt(id, "%s must be n x n; got %llu rows and only %llu columns.", what,
                      static_cast<unsigned long long>(rows),
                      static_cast<unsigned long long>(columns));
  }
}

}  // namespace pixgraph

#endif
