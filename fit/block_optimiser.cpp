// The block optimiser: the pair lists across a block's sides, the
// per-channel unconstrained optimum, the block energy and the choice between
// the weighted and the Euclidean candidate.
#include "fit/block_optimiser.h"

#include <cmath>

#include "fit/projections.h"

namespace pixgraph {

namespace {

// A strip of pixels: rows ra .. rb, columns ca .. cb.
struct Strip {
  std::int32_t ra, rb, ca, cb;
};

// Pixel numbers of the strip, rows outer and columns inner, into list (at
// most capacity of them); the number of strip pixels visited.
std::int32_t fillStrip(const FitContext &ctx, const Strip &st, std::int32_t *list,
                       std::int32_t capacity) {
  std::int32_t written = 0;
  for (std::int32_t i = st.ra; i <= st.rb; ++i)
    for (std::int32_t j = st.ca; j <= st.cb; ++j, ++written)
      if (written < capacity) list[written] = pixelIndex(ctx, i, j, 1);
  return written;
}

// The pair lists of the four sides of one block, built once and used for
// every channel and every energy.
struct BlockPairs {
  const std::int32_t *inside[4], *outside[4];
  std::int32_t count[4];
};

BlockPairs blockPairs(const FitContext &ctx, const OptimiserWork &work, const Block &b) {
  BlockPairs p;
  for (std::int32_t s = 1; s <= 4; ++s) {
    std::int32_t *in = work.pairs + static_cast<std::int64_t>(2 * (s - 1)) * work.pairCapacity;
    std::int32_t *out = in + work.pairCapacity;
    const std::int32_t count = getNeighbourIndex(ctx, s, b, in, out, work.pairCapacity);
    // The caller sizes the lists for the longest block side; the bound only
    // keeps a smaller workspace from being read past its end.
    p.count[s - 1] = count < work.pairCapacity ? count : work.pairCapacity;
    p.inside[s - 1] = in;
    p.outside[s - 1] = out;
  }
  return p;
}

// E(u): for each channel, the weighted squared differences across the four
// sides, then the log term over the block's pixels, all in one double in
// that order.
double energy(const FitContext &ctx, const BlockPairs &p, const Block &b, const double *u,
              const double *X, const double *A, const double *W, const double *V) {
  const std::int32_t P = ctx.rows * ctx.cols;
  double E = 0;
  for (std::int32_t k = 1; k <= ctx.K; ++k) {
    const double uk = u[k - 1];
    for (std::int32_t s = 1; s <= 4; ++s) {
      const double v = V[varianceIndex(getNeighbourOrientation(s), k)];
      for (std::int32_t f = 0; f < p.count[s - 1]; ++f) {
        const double w = W[weightIndex(ctx, s, k, p.inside[s - 1][f])];
        const double d = X[p.outside[s - 1][f] + P * (k - 1)] - uk;
        E += w * (d * d) / v;
      }
    }
    // The same value for every pixel of the channel, so computed once.
    const double logU = std::log(uk + 1e-9);
    for (std::int32_t i = b.r0; i <= b.r1; ++i)
      for (std::int32_t j = b.c0; j <= b.c1; ++j) E -= A[pixelIndex(ctx, i, j, k)] * logU;
  }
  return E;
}

}  // namespace

std::int32_t getNeighbourIndex(const FitContext &ctx, std::int32_t s, const Block &b,
                               std::int32_t *inside, std::int32_t *outside, std::int32_t capacity) {
  Strip in, out;
  std::int32_t count;
  switch (s) {
    case 1:
      in = {b.r0, b.r1, b.c0, b.c0};
      out = {b.r0, b.r1, b.c0 - 1, b.c0 - 1};
      count = b.r1 - b.r0 + 1;
      break;
    case 2:
      in = {b.r0, b.r0, b.c0, b.c1};
      out = {b.r0 - 1, b.r0 - 1, b.c0, b.c1};
      count = b.c1 - b.c0 + 1;
      break;
    case 3:
      in = {b.r0, b.r1, b.c1, b.c1};
      out = {b.r0, b.r1, b.c1 + 1, b.c1 + 1};
      count = b.r1 - b.r0 + 1;
      break;
    case 4:
      in = {b.r1, b.r1, b.c0, b.c1};
      out = {b.r1 + 1, b.r1 + 1, b.c0, b.c1};
      count = b.c1 - b.c0 + 1;
      break;
    default:
      ctx.print("getNeighbourIndex: Unknown neighbour\n");
      return 0;
  }
  if (out.ra < 1 || out.ca < 1 || out.rb > ctx.rows || out.cb > ctx.cols) return 0;
  if (fillStrip(ctx, in, inside, capacity) != count)
    ctx.print("getNeighbourIndex: neighbours count inconsistent\n");
  if (fillStrip(ctx, out, outside, capacity) != count)
    ctx.print("getNeighbourIndex: neighbours count inconsistent\n");
  return count;
}

std::int32_t getNeighbourOrientation(std::int32_t s) { return s == 1 || s == 3 ? 1 : 2; }

double solveQuad(double a, double b, double c, Printer print) {
  if (a == 0) a = -1e-5;
  const double d = b * b - 4.0 * a * c;
  if (d < 0) print("solveQuad: %f %f %f Oooops\n", a, b, c);
  return (-b - std::sqrt(d)) / (2.0 * a);
}

std::int32_t optimizeGrid(const FitContext &ctx, const OptimiserWork &work, double *x,
                          const Block &b, const double *X, const double *A, const double *W,
                          const double *V, double mode) {
  const std::int32_t P = ctx.rows * ctx.cols;
  const BlockPairs p = blockPairs(ctx, work, b);
  double *root = work.roots;
  double D[kMaxChannels];
  double E0 = 0;
  for (std::int32_t k = 1; k <= ctx.K; ++k) {
    double a = 0, bk = 0, c = mode == 0 ? 0 : 1;
    for (std::int32_t s = 1; s <= 4; ++s) {
      const double v = V[varianceIndex(getNeighbourOrientation(s), k)];
      for (std::int32_t f = 0; f < p.count[s - 1]; ++f) {
        const std::int32_t in = p.inside[s - 1][f], out = p.outside[s - 1][f];
        const double w = W[weightIndex(ctx, s, k, in)];
        const double xOut = X[out + P * (k - 1)];
        a -= w / v;
        bk += w * xOut / v;
        const double d = xOut - X[in + P * (k - 1)];
        E0 += w * (d * d) / v;
      }
    }
    for (std::int32_t i = b.r0; i <= b.r1; ++i) {
      for (std::int32_t j = b.c0; j <= b.c1; ++j) {
        const std::int32_t q = pixelIndex(ctx, i, j, k);
        E0 -= A[q] * std::log(X[q] + 1e-9);
        if (mode == 0) {
          c += A[q];
        } else {
          c *= A[q];
        }
      }
    }
    c = 0.5 * c;
    if (mode == 1) c *= static_cast<double>((b.r1 - b.r0 + 1) * (b.c1 - b.c0 + 1));
    root[k - 1] = solveQuad(a, bk, c, ctx.print);
    D[k - 1] = -a;  // from a itself, even where solveQuad replaced a zero
  }

  conjugateProjection(x, root, D, ctx.K, ctx.print);
  double E1 = energy(ctx, p, b, x, X, A, W, V);
  // Written by every path of the projection but its guard; the start value
  // only keeps that path defined.
  double y[kMaxChannels];
  for (std::int32_t k = 0; k < ctx.K; ++k) y[k] = 1.0 / ctx.K;
  simplex_projection(y, root, ctx.K, ctx.print);
  const double E2 = energy(ctx, p, b, y, X, A, W, V);
  if (E1 > E2) {
    for (std::int32_t k = 0; k < ctx.K; ++k) x[k] = y[k];
    E1 = E2;
  }
  return mode == 1 || E0 > E1 ? 0 : -1;
}

}  // namespace pixgraph
