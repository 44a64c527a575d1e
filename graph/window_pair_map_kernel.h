// Host-free core of window_pair_map: the window around a pixel, the length of
// the full pixel-pair list worked out arithmetically, the full list written
// straight into the caller's arrays, and the sampled walk that hands every
// accepted pair to a sink in window order.
#ifndef PIXGRAPH_GRAPH_WINDOW_PAIR_MAP_KERNEL_H
#define PIXGRAPH_GRAPH_WINDOW_PAIR_MAP_KERNEL_H

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pixgraph {

// An image of nr x nc pixels (both at least 1, nr * nc below 2^31) and the
// reach of the window: ri rows up and down, ci columns to the right (both >= 0).
struct PairWindow {
  std::int32_t nr = 1, nc = 1;
  std::int32_t ri = 0, ci = 0;
};

// min(P, u), u = 2 ri ci + ri + ci + 1 being the list length of a pixel away
// from the edges. Taken in 64-bit unsigned arithmetic, where u cannot wrap
// for radii below 2^31.
inline std::int64_t windowCandidateBound(const PairWindow &s) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(s.nr) * static_cast<std::uint64_t>(s.nc);
  const std::uint64_t ri = static_cast<std::uint64_t>(s.ri), ci = static_cast<std::uint64_t>(s.ci);
  const std::uint64_t u = 2 * ri * ci + ri + ci + 1;
  return static_cast<std::int64_t>(std::min(pixels, u));
}

// The most entries a pixel's list may hold, itself included, for a rate in
// (0, 1]: ceil(min(P, u) * rate), at least 1 and at most P.
inline std::int32_t windowListCapacity(const PairWindow &s, double rate) {
  return static_cast<std::int32_t>(std::ceil(static_cast<double>(windowCandidateBound(s)) * rate));
}

// The rows a window around row j reaches, clipped to the image.
struct RowSpan {
  std::int64_t first, last;
};
inline RowSpan windowRows(const PairWindow &s, std::int64_t j) {
  return {std::max<std::int64_t>(0, j - s.ri), std::min<std::int64_t>(j + s.ri, s.nr - 1)};
}
inline std::int64_t windowLastColumn(const PairWindow &s, std::int64_t i) {
  return std::min<std::int64_t>(i + s.ci, s.nc - 1);
}

// sum of min(r, t) for t = 0 .. n - 1 (n >= 1, r >= 0): the clipped reach
// of a radius r summed over the n positions of a line, counted from its end.
inline std::int64_t clippedReachSum(std::int64_t n, std::int64_t r) {
  if (r >= n - 1) return n * (n - 1) / 2;
  return r * (r + 1) / 2 + (n - 1 - r) * r;
}

// Number of entries of the unsampled list, the sum over all pixels of
// 1 + (rows below in the own column) + (columns to the right) * (rows of
// the window). The sum factors into row and column sums, each a sum of
// clipped reaches, so it takes constant time even for an image of 2^31
// rows that is then refused; the result is below P (P + 1) / 2, which fits.
inline std::int64_t countWindowPairs(const PairWindow &s) {
  const std::int64_t below = clippedReachSum(s.nr, s.ri);
  const std::int64_t ownColumn = s.nr + below;
  // A row sees as far up as down, so the window's heights sum to nr + 2 below.
  const std::int64_t windowHeight = s.nr + 2 * below;
  const std::int64_t columnsRight = clippedReachSum(s.nc, s.ci);
  return ownColumn * s.nc + columnsRight * windowHeight;
}

// The full list: columnStarts (P + 1 elements) and rowIndices (countWindowPairs
// elements), both 0-based, lists in ascending pixel order, each list being its
// pixel and then the rest of its clipped window in ascending order. Every
// value fits a 32-bit unsigned Index.
template <class Index>
void fillWindowPairs(const PairWindow &s, Index *rowIndices, Index *columnStarts) {
  const std::int64_t nr = s.nr;
  Index *out = rowIndices;
  for (std::int64_t i = 0; i < s.nc; ++i) {
    const std::int64_t colEnd = windowLastColumn(s, i);
    for (std::int64_t j = 0; j < nr; ++j) {
      const std::int64_t p = j + i * nr;
      const RowSpan rows = windowRows(s, j);
      columnStarts[p] = static_cast<Index>(out - rowIndices);
      // The pixel itself, then the rows below it in its own column.
      for (std::int64_t q = p; q <= rows.last + i * nr; ++q) *out++ = static_cast<Index>(q);
      for (std::int64_t col = i + 1; col <= colEnd; ++col) {
        const std::int64_t base = col * nr;
        for (std::int64_t q = base + rows.first; q <= base + rows.last; ++q) {
          *out++ = static_cast<Index>(q);
        }
      }
    }
  }
  columnStarts[nr * s.nc] = static_cast<Index>(out - rowIndices);
}

// The sampled walk. For each pixel p in ascending order: keep(p, p), then the
// candidates of its window in window order (own column below it, then the
// next columns from the top of the window), one draw() per candidate
// examined, keep(p, q) when the draw is strictly below threshold; the walk
// of a pixel stops as soon as capacity - 1 neighbours are kept, without
// further draws. keep returns false to stop everything; the walk then
// returns false.
template <class Draw, class Keep>
bool sampleWindowPairs(const PairWindow &s, std::int32_t capacity, std::int32_t threshold,
                       Draw &&draw, Keep &&keep) {
  const std::int64_t nr = s.nr;
  const std::int64_t neighbourCap = static_cast<std::int64_t>(capacity) - 1;
  for (std::int64_t i = 0; i < s.nc; ++i) {
    const std::int64_t colEnd = windowLastColumn(s, i);
    for (std::int64_t j = 0; j < nr; ++j) {
      const std::int64_t p = j + i * nr;
      if (!keep(p, p)) return false;
      const RowSpan rows = windowRows(s, j);
      std::int64_t kept = 0;
      for (std::int64_t col = i; col <= colEnd && kept < neighbourCap; ++col) {
        const std::int64_t firstRow = col == i ? j + 1 : rows.first;
        for (std::int64_t row = firstRow; row <= rows.last && kept < neighbourCap; ++row) {
          if (draw() < threshold) {
            if (!keep(p, row + col * nr)) return false;
            ++kept;
          }
        }
      }
    }
  }
  return true;
}

}  // namespace pixgraph

#endif
