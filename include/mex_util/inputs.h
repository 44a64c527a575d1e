// The checks a gateway makes of its inputs beyond what the host calls check:
// their number, a number given as an array, a whole number in a range, a
// full or sparse double array and how many values it holds. Each ends the
// call through the host's error call with the identifier the gateway passes
// (<plug-in>:<reason>) and a message that names the input (what, such as
// "x (input 1)") and what was expected; none ever reads past an array. A
// gateway that uses the checked layer reads through its wrappers
// (CheckedCalls), the others ask the host directly (HostCalls).
#ifndef PIXGRAPH_MEX_UTIL_INPUTS_H
#define PIXGRAPH_MEX_UTIL_INPUTS_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "mex.h"
#include "mex_util/checked.h"

namespace pixgraph {

// The host calls of the checks that the checked layer wraps; a gateway that
// uses the layer never makes them directly. An input reaches them only once
// it is known not to be null.
struct HostCalls {
  static std::size_t elements(const mxArray *a) { return mxGetNumberOfElements(a); }
  static bool sparse(const mxArray *a) { return mxIsSparse(a); }
  static bool complex(const mxArray *a) { return mxIsComplex(a); }
  static double scalar(const mxArray *a) { return mxGetScalar(a); }
};
struct CheckedCalls {
  static std::size_t elements(const mxArray *a) { return mxGetNumberOfElementsChecked(a); }
  static bool sparse(const mxArray *a) { return mxIsSparseChecked(a); }
  static bool complex(const mxArray *a) { return mxIsComplexChecked(a); }
  static double scalar(const mxArray *a) { return mxGetScalarChecked(a); }
};

// Fewer than needed inputs: "<usage>; got <nrhs>.", usage saying which.
inline void requireInputs(int nrhs, int needed, const char *id, const char *usage) {
  if (nrhs < needed) mexErrMsgIdAndTxt(id, "%s; got %d.", usage, nrhs);
}

// A number given as an array whose first element is used: present,
// non-empty, full and numeric, logical or char.
template <class Calls = HostCalls>
void requireNumber(const mxArray *a, const char *id, const char *what) {
  if (a == nullptr || Calls::elements(a) == 0 || Calls::sparse(a) ||
      !(mxIsNumeric(a) || mxIsLogical(a) || mxIsChar(a))) {
    mexErrMsgIdAndTxt(id,
                      "%s must be a real number (a non-empty full numeric array, whose first "
                      "element is used).",
                      what);
  }
}

// That number, as a double.
template <class Calls = HostCalls>
double readNumber(const mxArray *a, const char *id, const char *what) {
  requireNumber<Calls>(a, id, what);
  return Calls::scalar(a);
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
template <class Calls = HostCalls>
void requireFullDouble(const mxArray *a, const char *id, const char *what,
                       Parts parts = Parts::real) {
  if (a == nullptr || !mxIsDouble(a) || Calls::sparse(a) ||
      (parts == Parts::real && Calls::complex(a))) {
    mexErrMsgIdAndTxt(id, "%s must be a full %sdouble array.", what,
                      parts == Parts::real ? "real " : "");
  }
}

// A full real double matrix: an array of more dimensions is refused, as
// the host's matrix product refuses it.
template <class Calls = HostCalls>
void requireFullDoubleMatrix(const mxArray *a, const char *id, const char *what) {
  requireFullDouble<Calls>(a, id, what);
  if (mxGetNumberOfDimensions(a) != 2) {
    mexErrMsgIdAndTxt(id, "%s must be a matrix; got an array of %d dimensions.", what,
                      static_cast<int>(mxGetNumberOfDimensions(a)));
  }
}

// A full real double or single matrix (a block of vectors that may be held
// in single precision to halve its memory); true for single.
template <class Calls = HostCalls>
bool requireFullRealMatrix(const mxArray *a, const char *id, const char *what) {
  if (a == nullptr || !(mxIsDouble(a) || mxIsSingle(a)) || Calls::sparse(a) ||
      Calls::complex(a)) {
    mexErrMsgIdAndTxt(id, "%s must be a full real double or single array.", what);
  }
  if (mxGetNumberOfDimensions(a) != 2) {
    mexErrMsgIdAndTxt(id, "%s must be a matrix; got an array of %d dimensions.", what,
                      static_cast<int>(mxGetNumberOfDimensions(a)));
  }
  return mxIsSingle(a);
}

// f(p), p the elements at data as the type an array of either class that
// requireFullRealMatrix passes holds them: float where single is true,
// double otherwise. f is made for both, a gateway's one call of a kernel
// templated over the element type.
template <class F>
void onRealElements(bool single, void *data, F &&f) {
  if (single) {
    f(static_cast<float *>(data));
  } else {
    f(static_cast<double *>(data));
  }
}

// At least count elements in a; why says what they stand for ("as many as
// W (input 2) has rows").
template <class Calls = HostCalls>
void requireValues(const mxArray *a, std::uint64_t count, const char *id, const char *what,
                   const char *why) {
  const std::uint64_t have = Calls::elements(a);
  if (have < count) {
    mexErrMsgIdAndTxt(id, "%s must hold at least %llu value%s, %s; got %llu.", what,
                      static_cast<unsigned long long>(count), count == 1 ? "" : "s", why,
                      static_cast<unsigned long long>(have));
  }
}

// A sparse double matrix, whose values are doubles.
template <class Calls = HostCalls>
void requireSparseDouble(const mxArray *a, const char *id, const char *what) {
  if (a == nullptr || !mxIsDouble(a) || !Calls::sparse(a))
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

// Nodes and blocks are numbered in 32 bits in the work buffers of the
// plug-ins that take blocks of nodes: at most this many of either.
constexpr double kMostNodes = 4294967294.0;

// The number of blocks, a full double input (what, such as "m (input 4)")
// known to be one: a whole number from 0 to kMostNodes, else <plug-in>:blocks
// (id).
inline std::size_t blockCount(const mxArray *count, const char *id, const char *what) {
  const double m = mxGetNumberOfElements(count) == 1 ? mxGetPr(count)[0] : -1;
  if (!(m >= 0 && m <= kMostNodes && m == std::floor(m))) {
    mexErrMsgIdAndTxt(id, "%s must be one whole number from 0 to %.0f, the number of blocks.",
                      what, kMostNodes);
  }
  return static_cast<std::size_t>(m);
}

// A matrix of no more rows than kMostNodes, else <plug-in>:tooLarge (id).
inline void requireNodeCount(std::size_t rows, const char *id, const char *what) {
  if (static_cast<double>(rows) > kMostNodes) {
    mexErrMsgIdAndTxt(id, "%s has %llu rows; at most %.0f are supported.", what,
                      static_cast<unsigned long long>(rows), kMostNodes);
  }
}

// The n block values (input what) whole numbers from 1 to m (input
// countWhat), else <plug-in>:nodes (id).
inline void requireBlockValues(const double *b, std::size_t n, std::size_t m, const char *id,
                               const char *what, const char *countWhat) {
  for (std::size_t i = 0; i < n; ++i) {
    const double x = b[i];
    if (!(x >= 1 && x <= static_cast<double>(m) && x == std::floor(x))) {
      mexErrMsgIdAndTxt(id, "%s must hold whole numbers from 1 to %s, %llu; element %llu is %g.",
                        what, countWhat, static_cast<unsigned long long>(m),
                        static_cast<unsigned long long>(i + 1), x);
    }
  }
}

// The target of a plug-in that writes count columns of n rows into Y from
// its column first (1-based): the error id unless Y has n rows and columns
// first to first + count - 1, first a whole number. yName and firstName name
// the two inputs ("Y (input 5)", "first (input 6)").
inline void requireColumnsFit(const mxArray *Y, std::size_t n, std::size_t count, double first,
                              const char *id, const char *yName, const char *firstName) {
  const std::size_t columns = mxGetN(Y);
  const bool fits = mxGetM(Y) == n && count <= columns && first >= 1 &&
                    first <= static_cast<double>(columns - count + 1) &&
                    first == std::floor(first);
  if (!fits) {
    mexErrMsgIdAndTxt(id,
                      "%s must have n = %llu rows and columns %s to first + %llu - 1, a whole "
                      "number of them from 1; it is %llu x %llu and first is %g.",
                      yName, static_cast<unsigned long long>(n), firstName,
                      static_cast<unsigned long long>(count),
                      static_cast<unsigned long long>(mxGetM(Y)),
                      static_cast<unsigned long long>(columns), first);
  }
}

// Whether the values of a and b overlap in memory (the same variable given
// twice, or two that share their data): a full array's elements, a sparse
// matrix's stored values, counted in bytes by each array's own element size,
// so that arrays of different classes compare alike. A plug-in that writes
// one input in place refuses it, or copies the other first.
inline bool shareStorage(const mxArray *a, const mxArray *b) {
  const auto bytes = [](const mxArray *m) {
    const std::size_t count = mxIsSparse(m) ? static_cast<std::size_t>(mxGetJc(m)[mxGetN(m)])
                                            : mxGetNumberOfElements(m);
    return count * mxGetElementSize(m);
  };
  const std::size_t na = bytes(a), nb = bytes(b);
  if (na == 0 || nb == 0) return false;
  const auto a0 = reinterpret_cast<std::uintptr_t>(mxGetData(a));
  const auto b0 = reinterpret_cast<std::uintptr_t>(mxGetData(b));
  return a0 < b0 + nb && b0 < a0 + na;
}

}  // namespace pixgraph

#endif
