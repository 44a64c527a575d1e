// The grid sweep of the constrained fit: one pass at one grid size over a
// rows x cols x K array, refitting half-overlapping square blocks in place
// and printing a one-line summary. Host-free.
#ifndef PIXGRAPH_FIT_GRID_SWEEP_H
#define PIXGRAPH_FIT_GRID_SWEEP_H

#include <cmath>
#include <cstdint>

#include "fit/block_optimiser.h"
#include "fit/fit_context.h"

namespace pixgraph {

// Blocks have side S = trunc(2^power), held as a double: a power of 31 or
// more gives sides no 32-bit integer holds, and those blocks are clipped to
// the image anyway.
inline double blockSide(double power) { return std::trunc(std::pow(2.0, power)); }

// Calls visit(block) for every block of a sweep, in sweep order: origins
// every half side (at least 1) from row and column 1, block rows from top to
// bottom and, within one, from left to right; each block S x S, clipped at
// the bottom and right edges (empty when S is 0). power is not NaN.
template <class Visit>
void forEachBlock(const FitContext &ctx, double power, Visit &&visit) {
  const double S = blockSide(power);
  double step = std::trunc(S / 2.0);
  if (step == 0) step = 1;
  auto end = [S](double origin, std::int32_t size) {
    return size < S + origin ? size : static_cast<std::int32_t>(S + origin - 1);
  };
  // The origins are doubles: with a large step the next one lies beyond any
  // 32-bit integer, and only the ones inside the image are converted.
  for (double i0 = 1; i0 <= ctx.rows; i0 += step)
    for (double j0 = 1; j0 <= ctx.cols; j0 += step)
      visit(Block{static_cast<std::int32_t>(i0), end(i0, ctx.rows), static_cast<std::int32_t>(j0),
                  end(j0, ctx.cols)});
}

// Bytes of work storage sweepGrids needs for this context and power: the
// roots and the pair lists of the optimiser, sized for the longest block
// side. 64-bit, so the caller can refuse what its size_t cannot hold.
std::uint64_t sweepWorkBytes(const FitContext &ctx, double power);

// One pass with blocks of side trunc(2^power), starting every half side:
// each block that optimizeGrid accepts is overwritten in Y (rows x cols x K,
// in place) with its channel vector. Prints "Pass on grid size 2to<power>:
// <accepted> out of <total> total grids optimized". work holds
// sweepWorkBytes(ctx, power) bytes, aligned for doubles. power is not NaN.
void sweepGrids(const FitContext &ctx, void *work, double power, double *Y, const double *A,
                const double *W, const double *V, double mode);

}  // namespace pixgraph

#endif
