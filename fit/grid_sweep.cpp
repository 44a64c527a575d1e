// The grid sweep: block origins, clipping at the image's bottom and right
// edges, write-back of the accepted blocks, and the summary line.
#include "fit/grid_sweep.h"

namespace pixgraph {

namespace {

// The longest side any block of the sweep has after clipping, at least 1.
std::int32_t longestBlockSide(const FitContext &ctx, double power) {
  const double S = blockSide(power);
  const std::int32_t image = ctx.rows > ctx.cols ? ctx.rows : ctx.cols;
  if (!(S < image)) return image;
  return S < 1 ? 1 : static_cast<std::int32_t>(S);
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

  std::int32_t total = 0, accepted = 0;
  forEachBlock(ctx, power, [&](const Block &b) {
    if (optimizeGrid(ctx, ow, candidate, b, Y, A, W, V, mode) == 0) {
      ++accepted;
      for (std::int32_t k = 1; k <= ctx.K; ++k)
        for (std::int32_t i = b.r0; i <= b.r1; ++i)
          for (std::int32_t j = b.c0; j <= b.c1; ++j)
            Y[pixelIndex(ctx, i, j, k)] = candidate[k - 1];
    }
    ++total;
  });
  ctx.print("Pass on grid size 2to%f: %d out of %d total grids optimized\n", power, accepted,
            total);
}

}  // namespace pixgraph
