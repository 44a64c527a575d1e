// The weighted projection onto the probability simplex, which turns a block's
// per-channel optima into a channel vector for the constrained fit; it shares
// the vertex shortcut of the Euclidean projection (projections.cpp).
#include <algorithm>

#include "fit/projections.h"

namespace pixgraph {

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
      std::copy(y, y + K, x);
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
