// The grid sweep: block origins, clipping at the image's bottom and right
// edges, write-back of the accepted blocks, and the summary line.
#include "fit/grid_sweep.h"

#include <cmath>

#include "fit/block_optimiser.h"

namespace pixgraph {

namespace {

// Blocks have side S = trunc(2^power), held as a double: a power of 31 or
// more gives sides no 32-bit integer holds, and those blocks are clipped to
// the image anyway.
double blockSide(double power) { return std::trunc(std::pow(2.0, power)); }

// The longest side any block of the sweep has after clipping, at least 1.
std::int32_t longestBlockSide(const FitContext &ctx, double power) {
  const double S = blockSide(power);
  const std::int32_t image = ctx.rows > ctx.cols ? ctx.rows : ctx.cols;
  if (!(S < image)) return image;
  return S < 1 ? 1 : static_cast<std::int32_t>(S);
}

// The end of a block starting at origin: S pixels, clipped at size.
std::int32_t blockEnd(double origin, double S, std::int32_t size) {
  return size < S + origin ? size : static_cast<std::int32_t>(S + origin - 1);
}

}  // namespace

std::uint64_t sweepWorkBytes(const FitContext &ctx, double power) {
  const std::uint64_t pairs = 8 * static_cast<std::uint64_t>(longestBlockSide(ctx, power));
  return static_cast<std::uint64_t>(ctx.K) * sizeof(double) + pairs * sizeof(std::int32_t);
}

void sweepGrids(const FitContext &ctx, void *work, double power, double *Y, const double *A,
                const double *W, const double *V, double mode) {
  OptimiserWork ow;
  ow.roots = static_cast<double *>(work);
  ow.pairs = reinterpret_cast<std::int32_t *>(ow.roots + ctx.K);
  ow.pairCapacity = longestBlockSide(ctx, power);

  // Read as the candidate when the weighted projection fails on the first
  // block; the simplex's centre keeps that case on the simplex.
  double candidate[kMaxChannels];
  for (std::int32_t k = 0; k < ctx.K; ++k) candidate[k] = 1.0 / ctx.K;

  const double S = blockSide(power);
  double step = std::trunc(S / 2.0);
  if (step == 0) step = 1;
  std::int32_t total = 0, accepted = 0;
  // The origins are doubles: with a large step the next one lies beyond any
  // 32-bit integer, and only the ones inside the image are converted.
  for (double i0 = 1; i0 <= ctx.rows; i0 += step) {
    for (double j0 = 1; j0 <= ctx.cols; j0 += step) {
      const Block b{static_cast<std::int32_t>(i0), blockEnd(i0, S, ctx.rows),
                    static_cast<std::int32_t>(j0), blockEnd(j0, S, ctx.cols)};
      if (optimizeGrid(ctx, ow, candidate, b, Y, A, W, V, mode) == 0) {
        ++accepted;
        for (std::int32_t k = 1; k <= ctx.K; ++k)
          for (std::int32_t i = b.r0; i <= b.r1; ++i)
            for (std::int32_t j = b.c0; j <= b.c1; ++j)
              Y[pixelIndex(ctx, i, j, k)] = candidate[k - 1];
      }
      ++total;
    }
  }
  ctx.print("Pass on grid size 2to%f: %d out of %d total grids optimized\n", power, accepted,
            total);
}

}  // namespace pixgraph
