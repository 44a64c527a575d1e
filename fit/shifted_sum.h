// v + (1 - s) / n, the shifted entry of the simplex projection, evaluated
// beyond double and rounded once, so that a single kept coordinate comes out
// as exactly 1 (in double alone, -3.47 + (1 + 3.47) is 1 + 4.4e-16). Where
// long double is wider than double (x86) it carries the evaluation; where it
// is not (MSVC), a compensated sum does: (1 - s) / n as an unevaluated pair
// hi + lo, added to v with its rounding error kept.
#ifndef PIXGRAPH_FIT_SHIFTED_SUM_H
#define PIXGRAPH_FIT_SHIFTED_SUM_H

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace pixgraph {

// (1 - s) / n as hi + lo; lo is 0 when hi is not finite.
struct SplitShift {
  double hi, lo;
};

inline SplitShift splitShift(double s, std::int32_t n) {
  const double d = 1 - s;
  if (!std::isfinite(d)) return {d / n, 0};
  // The exact error of 1 - s (two-sum), then of the division (an fma gives
  // the exact remainder).
  const double b = d - 1;
  const double dLo = (1 - (d - b)) + (-s - b);
  const double q = d / n;
  const double r = std::fma(-q, static_cast<double>(n), d);
  return {q, (r + dLo) / n};
}

inline double addShift(double v, SplitShift t) {
  const double a = v + t.hi;
  if (!std::isfinite(a)) return a;
  const double b = a - v;
  const double e = (v - (a - b)) + (t.hi - b);
  return a + (e + t.lo);
}

#if LDBL_MANT_DIG > DBL_MANT_DIG
using Shift = long double;
inline Shift makeShift(double s, std::int32_t n) { return (1.0L - s) / n; }
inline double shifted(double v, Shift shift) {
  return static_cast<double>(static_cast<long double>(v) + shift);
}
#else
using Shift = SplitShift;
inline Shift makeShift(double s, std::int32_t n) { return splitShift(s, n); }
inline double shifted(double v, Shift shift) { return addShift(v, shift); }
#endif

}  // namespace pixgraph

#endif
