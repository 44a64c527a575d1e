// The segment walk of the intervening-contour cue: from one pixel to another
// along the nearest pixels of the straight line, the strongest edge crossed,
// seen as a change of phase label between neighbouring samples. Host-free, so
// it can be tested and benchmarked alone.
#ifndef PIXGRAPH_AFFINITY_INTERVENING_CONTOUR_H
#define PIXGRAPH_AFFINITY_INTERVENING_CONTOUR_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "affinity/affinity_helpers.h"
#include "compiler.h"

// The steps below are inlined into the fill loops of the modes whatever the
// compiler's size estimate (PIXGRAPH_ALWAYS_INLINE): the walk is the whole
// of their inner loop.

// Two ways of folding the sum at one sample into the running best; both give
// maxOf(best, sum) where the labels differ and best where they agree. Either
// chooses on the bits rather than by a branch: on a textured image a change of
// label is as likely as not, and a branch would mispredict at every other
// sample.
//
// AnyMagnitudes holds for every double, NaN and negative values included.
struct AnyMagnitudes {
  static double fold(double best, double sum, bool differ) {
    const double crossed = maxOf(best, sum);
    const std::uint64_t take = 0 - static_cast<std::uint64_t>(differ);
    std::uint64_t bestBits, crossedBits;
    std::memcpy(&bestBits, &best, sizeof best);
    std::memcpy(&crossedBits, &crossed, sizeof crossed);
    bestBits = (crossedBits & take) | (bestBits & ~take);
    std::memcpy(&best, &bestBits, sizeof best);
    return best;
  }
};

// OrderedMagnitudes holds when every magnitude lies in +0 to +inf (sign bit
// clear, no NaN: magnitudesAreOrdered). Sums and best then stay there, where
// doubles are ordered as their bit patterns are, so maxOf is one integer
// maximum, and an agreeing sample contributes the bits of +0.
struct OrderedMagnitudes {
  static double fold(double best, double sum, bool differ) {
    std::uint64_t bestBits, sumBits;
    std::memcpy(&bestBits, &best, sizeof best);
    std::memcpy(&sumBits, &sum, sizeof sum);
    sumBits &= 0 - static_cast<std::uint64_t>(differ);
    bestBits = sumBits > bestBits ? sumBits : bestBits;
    std::memcpy(&best, &bestBits, sizeof best);
    return best;
  }
};

// Whether OrderedMagnitudes holds for these values: each is +0 to +inf.
inline bool magnitudesAreOrdered(const double *values, std::size_t count) {
  constexpr std::uint64_t plusInfinity = 0x7FF0000000000000u;
  bool ordered = true;
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t bits;
    std::memcpy(&bits, &values[k], sizeof bits);
    ordered &= bits <= plusInfinity;
  }
  return ordered;
}

// Folds the crossing between pixels prev and cur into best, over every plane.
// A NaN label is unordered with everything, so it never marks a change.
template <class Fold>
PIXGRAPH_ALWAYS_INLINE double strongestCrossing(double best, int prev, int cur,
                                                const double *magnitude, const double *phase,
                                                std::ptrdiff_t planeSize, int planes) {
  for (int p = 0; p < planes; ++p, magnitude += planeSize, phase += planeSize) {
    const double a = phase[cur], b = phase[prev];
    best = Fold::fold(best, magnitude[prev] + magnitude[cur], (a < b) | (b < a));
  }
  return best;
}

// Walks one segment; OnePlane fixes planes to 1, the common case, so that
// the plane loop disappears from the inner loop. Both axes share one loop:
// along the major axis the pixel number moves by majorStep per sample (1 or
// rows), and the truncated minor coordinate counts minorStride (rows or 1).
template <class Fold, bool OnePlane>
PIXGRAPH_ALWAYS_INLINE double walkSegment(int colI, int rowI, int colJ, int rowJ,
                                          const double *magnitude, const double *phase, int rows,
                                          int cols, int planes) {
  if (OnePlane) planes = 1;
  const std::ptrdiff_t planeSize = static_cast<std::ptrdiff_t>(rows) * cols;
  const int dr = rowI - rowJ, dc = colI - colJ;
  const int rowSteps = dr < 0 ? -dr : dr, colSteps = dc < 0 ? -dc : dc;
  const bool rowsMajor = rowSteps >= colSteps;
  const int steps = rowsMajor ? rowSteps : colSteps;
  if (steps == 0) return 0.0;
  const double slope = static_cast<double>(rowsMajor ? dc : dr) / steps;
  double minor = (rowsMajor ? colJ : rowJ) + 0.5;
  const int minorStride = rowsMajor ? rows : 1;
  const int majorStep = rowsMajor ? (rowI < rowJ ? -1 : 1) : (colI < colJ ? -rows : rows);
  int major = rowsMajor ? rowJ : colJ * rows;
  int prev = colJ * rows + rowJ;
  double best = 0.0;
  for (int s = 0; s < steps; ++s) {
    minor = minor + slope;
    major += majorStep;
    const int cur = static_cast<int>(minor) * minorStride + major;
    best = strongestCrossing<Fold>(best, prev, cur, magnitude, phase, planeSize, planes);
    prev = cur;
  }
  return 0.5 * best;
}

// Half the largest sum of the two magnitudes across a phase change on the
// walk from pixel J (rowJ, colJ) to pixel I, over every plane of the
// rows x cols x planes arrays, sums compared as Fold says. Both pixels must
// lie in the image and rows * cols must fit an int; the walk then stays in
// the box spanned by J and I.
//
// The major axis is the longer one, rows on a tie. The minor coordinate
// starts at J's plus 0.5 and grows by repeated addition of the slope, then is
// truncated, so each sample is the pixel nearest the line; the same double
// steps are what make the result reproducible elsewhere.
template <class Fold>
PIXGRAPH_ALWAYS_INLINE double contourWalk(int colI, int rowI, int colJ, int rowJ,
                                          const double *magnitude, const double *phase, int rows,
                                          int cols, int planes, bool isPhase) {
  // Without phase no pair counts, and the walk has no other effect.
  if (!isPhase) return 0.0;
  if (planes == 1)
    return walkSegment<Fold, true>(colI, rowI, colJ, rowJ, magnitude, phase, rows, cols, 1);
  return walkSegment<Fold, false>(colI, rowI, colJ, rowJ, magnitude, phase, rows, cols, planes);
}

// The walk for magnitudes of any value.
PIXGRAPH_ALWAYS_INLINE double interveningContour(int colI, int rowI, int colJ, int rowJ,
                                                 const double *magnitude, const double *phase,
                                                 int rows, int cols, int planes, bool isPhase) {
  return contourWalk<AnyMagnitudes>(colI, rowI, colJ, rowJ, magnitude, phase, rows, cols, planes,
                                    isPhase);
}

#endif
