// The Euclidean and the weighted projection onto the probability simplex,
// and findMaximum, which both use for their vertex shortcut.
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

// The vertex shortcut: true (and x = e_j) when the largest entry is positive
// and the others hold less than 1e-5 of the absolute mass.
bool vertexShortcut(double *x, const double *v, std::int32_t n) {
  const Maximum m = findMaximum(v, n);
  double a = 0;
  for (std::int32_t i = 0; i < n; ++i) a += std::fabs(v[i]);
  if (!(m.value > 0 && a - m.value < 1e-5)) return false;
  for (std::int32_t i = 0; i < n; ++i) x[i] = 0;
  x[m.index] = 1;
  return true;
}

void copy(double *to, const double *from, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace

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

void conjugateProjection(double *x, const double *c, const double *D, std::int32_t K,
                         Printer print) {
  if (vertexShortcut(x, c, K)) return;

  double S = 0, T = 0;
  for (std::int32_t i = 0; i < K; ++i) {
    S += 1 / D[i];
    T += c[i];
  }
  double g[kMaxChannels], y0[kMaxChannels], y[kMaxChannels], h[kMaxChannels];
  std::int32_t clamped[kMaxChannels];
  for (std::int32_t i = 0; i < K; ++i) {
    g[i] = -1.0 / (S * D[i]);
    y0[i] = (c[i] - g[i]) + g[i] * T;
    y[i] = y0[i];
    clamped[i] = 0;
  }
  for (std::int32_t pass = 0; pass < K; ++pass) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < K; ++i) {
      if (y[i] < 0) {
        ++count;
        clamped[i] = 1;  // never cleared
      }
    }
    if (count == 0) {
      copy(x, y, K);
      return;
    }
    double A = 0, B = 0;
    for (std::int32_t i = 0; i < K; ++i) {
      if (clamped[i]) {
        A += g[i] * y0[i];
      } else {
        B += g[i];
      }
    }
    double H = 0;
    for (std::int32_t i = 0; i < K; ++i) {
      h[i] = clamped[i] ? -y0[i] - A / B : 0.0;
      H += h[i];
    }
    // y0_i is (c_i - g_i) + g_i T, so this is the correction term by term.
    for (std::int32_t i = 0; i < K; ++i) y[i] = clamped[i] ? 0.0 : y0[i] + g[i] * H + h[i];
  }
  print("conjugateProjection: Algorithm failed after K = %f iterations!\n", static_cast<double>(K));
}

}  // namespace pixgraph
