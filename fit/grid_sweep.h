// The grid sweep of the constrained fit: one pass at one grid size over a
// rows x cols x K array, refitting half-overlapping square blocks in place
// and printing a one-line summary. Host-free.
#ifndef PIXGRAPH_FIT_GRID_SWEEP_H
#define PIXGRAPH_FIT_GRID_SWEEP_H

#include <cstdint>

#include "fit/fit_context.h"

namespace pixgraph {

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
