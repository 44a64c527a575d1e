// The Euclidean projection onto the probability simplex, and the vertex
// shortcut and findMaximum, which the weighted one (weighted_projection.cpp)
// shares. The standalone simplex_projection is built from this file alone.
#include "fit/projections.h"

#include <cmath>

#include "fit/shifted_sum.h"

namespace pixgraph {

namespace {

inline bool outOfRange(double y) { return y < 0 || y > 1; }

bool anyOutOfRange(const double *y, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    if (outOfRange(y[i])) return true;
  return false;
}

void copy(double *to, const double *from, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace

bool vertexShortcut(double *x, const double *v, std::int32_t n) {
  const Maximum m = findMaximum(v, n);
  double a = 0;
  for (std::int32_t i = 0; i < n; ++i) a += std::fabs(v[i]);
  if (!(m.value > 0 && a - m.value < 1e-5)) return false;
  for (std::int32_t i = 0; i < n; ++i) x[i] = 0;
  x[m.index] = 1;
  return true;
}

Maximum findMaximum(const double *v, std::int32_t n) {
  Maximum m{v[0], 0};
  for (std::int32_t i = 0; i < n; ++i) {
    if (m.value < v[i]) m = {v[i], i};
  }
  return m;
}

void simplex_projection(double *x, const double *v, std::int32_t n, Printer print) {
  if (vertexShortcut(x, v, n)) return;

  double y[kMaxChannels];
  double s = 0;
  for (std::int32_t i = 0; i < n; ++i) s += v[i];
  const Shift shift = makeShift(s, n);
  for (std::int32_t i = 0; i < n; ++i) y[i] = shifted(v[i], shift);
  if (!anyOutOfRange(y, n)) {
    copy(x, y, n);
    return;
  }

  // Drop coordinates in decreasing order of their squared distance to the
  // vertex, that is smallest input first, until the shifted rest is feasible.
  double keep[kMaxChannels], key[kMaxChannels];
  double q = 0;
  for (std::int32_t i = 0; i < n; ++i) q += v[i] * v[i];
  for (std::int32_t i = 0; i < n; ++i) {
    keep[i] = 1.0;
    key[i] = (q + 1) - 2 * v[i];
  }
  for (std::int32_t r = 2;; ++r) {
    const std::int32_t j = findMaximum(key, n).index;
    key[j] = -1.0;
    keep[j] = 0.0;
    double t = 0;
    for (std::int32_t i = 0; i < n; ++i) t += keep[i] * v[i];
    const std::int32_t k = n - r + 1;
    if (k <= 0) {
      print("simplex_projection: Hey..this message shouldnt show up!\n");
      return;
    }
    const Shift kShift = makeShift(t, k);
    // A dropped coordinate is a number times 0.0: a zero with that number's sign.
    for (std::int32_t i = 0; i < n; ++i) y[i] = shifted(keep[i] * v[i], kShift) * keep[i];
    if (!anyOutOfRange(y, n)) {
      copy(x, y, n);
      return;
    }
  }
}

}  // namespace pixgraph
