// Projections onto the probability simplex used by the constrained fit and by
// the standalone simplex_projection: the Euclidean one with its vertex
// shortcut, and the weighted one that turns a block's per-channel optima into
// a channel vector. Host-free; they report only through the print hook.
#ifndef PIXGRAPH_FIT_PROJECTIONS_H
#define PIXGRAPH_FIT_PROJECTIONS_H

#include <cstdint>

#include "fit/fit_context.h"

namespace pixgraph {

struct Maximum {
  double value;
  std::int32_t index;
};

// The largest of v[0 .. n-1] and its index: the first of equal maxima, and
// never a NaN unless v[0] is one (strict comparison). n >= 1.
Maximum findMaximum(const double *v, std::int32_t n);

// The vertex shortcut of both projections: true (and x = e_j) when the
// largest of the n entries of v is positive and the others hold less than
// 1e-5 of the absolute mass; otherwise false, and x is left as it is.
bool vertexShortcut(double *x, const double *v, std::int32_t n);

// x = the projection of v (n entries, 1 <= n <= kMaxChannels) onto the
// simplex, or the vertex of the one positive entry that holds all but 1e-5 of
// the absolute mass. On the guard path x is left untouched and one line is
// printed.
void simplex_projection(double *x, const double *v, std::int32_t n, Printer print);

// x = the point of the simplex aimed at minimising sum D_i (x_i - c_i)^2, by
// the weighted hyperplane point and at most K clamping passes (1 <= K <=
// kMaxChannels). When the passes run out, x is left untouched and one line is
// printed.
void conjugateProjection(double *x, const double *c, const double *D, std::int32_t K,
                         Printer print);

}  // namespace pixgraph

#endif
