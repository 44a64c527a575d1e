// Small numeric helpers shared by the affinity modes. They know nothing of
// the host, so they can be tested and benchmarked alone.
#ifndef PIXGRAPH_AFFINITY_HELPERS_H
#define PIXGRAPH_AFFINITY_HELPERS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

inline double minOf(double a, double b) { return a < b ? a : b; }
inline double maxOf(double a, double b) { return a > b ? a : b; }

// values[k] += delta for k < count. A sum beyond the int32 range stops at its
// edge instead of wrapping, so a 1-based index of -2^31 stays out of range
// when it is made 0-based.
inline void addToAll(std::int32_t delta, std::int32_t *values, int count) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  for (int k = 0; k < count; ++k) {
    const std::int64_t v = static_cast<std::int64_t>(values[k]) + delta;
    values[k] = static_cast<std::int32_t>(v < lowest ? lowest : v > highest ? highest : v);
  }
}

// sum_k (values[i + k*stride] - values[j + k*stride])^2 for k < count, summed
// from k = 0 upward; 0 when count <= 0. Offsets are taken in pointer width,
// since i + k*stride can pass 2^31 on large feature stacks.
inline double squaredDistance(std::ptrdiff_t i, std::ptrdiff_t j, const double *values,
                              std::ptrdiff_t stride, int count) {
  double sum = 0.0;
  const double *a = values + i;
  const double *b = values + j;
  for (int k = 0; k < count; ++k) {
    const double d = a[k * stride] - b[k * stride];
    sum += d * d;
  }
  return sum;
}

// The histogram weight from the squared histogram distance d2, the contour c
// between the two end pixels and their magnitudes ma and mb: with
// m = min(-ma, -mb), exp(-(d2 * 2m / (m - 2c))), the quotient evaluated as
// (m + m) / ((-c) + (-c) + m). Both magnitudes and c of 0 give 0/0, so NaN.
inline double histogramWeight(double d2, double c, double ma, double mb) {
  const double m = minOf(-ma, -mb);
  return std::exp(-(d2 * ((m + m) / ((-c) + (-c) + m))));
}

// The mixed cue: the geometric mean of the feature and contour weights plus a
// tenth of the contour weight, so it lies in [0, 1.1].
inline double mixedWeight(double wF, double wIC) { return std::sqrt(wF * wIC) + 0.1 * wIC; }

#endif
