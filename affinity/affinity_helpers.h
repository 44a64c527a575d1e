// Small numeric helpers shared by the affinity modes. They know nothing of
// the host, so they can be tested and benchmarked alone.
#ifndef PIXGRAPH_AFFINITY_HELPERS_H
#define PIXGRAPH_AFFINITY_HELPERS_H

#include <cstddef>
#include <cstdint>

inline double minOf(double a, double b) { return a < b ? a : b; }
inline double maxOf(double a, double b) { return a > b ? a : b; }

// values[k] += delta for k < count.
inline void addToAll(std::int32_t delta, std::int32_t *values, int count) {
  for (int k = 0; k < count; ++k) values[k] += delta;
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

#endif
