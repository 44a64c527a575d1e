// The block optimiser of the constrained fit: whether one square block of the
// multi-channel array should be replaced by one common channel vector, under
// a smoothness energy across the block's border and a log term over its
// pixels, and the routines it relies on. Host-free; it reports only through
// the print hook of the fit context.
#ifndef PIXGRAPH_FIT_BLOCK_OPTIMISER_H
#define PIXGRAPH_FIT_BLOCK_OPTIMISER_H

#include <cstdint>

#include "fit/fit_context.h"

namespace pixgraph {

// Rows r0 .. r1 and columns c0 .. c1, 1-based and inclusive.
struct Block {
  std::int32_t r0, r1, c0, c1;
};

// Storage the optimiser needs beyond its fixed arrays, taken once by the
// caller for a whole sweep: the K unconstrained roots, and room for the
// inside and outside pair lists of the four directions, pairCapacity pixel
// numbers each (at least the longest side of any block).
struct OptimiserWork {
  double *roots = nullptr;
  std::int32_t *pairs = nullptr;
  std::int32_t pairCapacity = 0;
};

// The pairs across side s (1 left, 2 top, 3 right, 4 bottom) of the block:
// inside[f] is a block pixel of the side's strip, outside[f] its neighbour
// beyond the side, both along the strip. Returns the pair count, 0 when the
// outside strip leaves the image or s is unknown (which is printed). Writes
// at most capacity entries into each list.
std::int32_t getNeighbourIndex(const FitContext &ctx, std::int32_t s, const Block &b,
                               std::int32_t *inside, std::int32_t *outside, std::int32_t capacity);

// 1 (horizontal pairs) for the sides 1 and 3, 2 (vertical pairs) for 2 and 4.
std::int32_t getNeighbourOrientation(std::int32_t s);

// The root (-b - sqrt(b^2 - 4ac)) / 2a, a = 0 taken as -1e-5; a negative
// discriminant is printed and gives NaN.
double solveQuad(double a, double b, double c, Printer print);

// Refits block b of X (rows x cols x K) as one channel vector, left in x
// (K entries, in/out: it is read as the candidate when the weighted projection
// fails). Returns 0 when the block is to be written back with x, -1 otherwise.
std::int32_t optimizeGrid(const FitContext &ctx, const OptimiserWork &work, double *x,
                          const Block &b, const double *X, const double *A, const double *W,
                          const double *V, double mode);

}  // namespace pixgraph

#endif
