// Host-free core of window_pair_map: the window around a pixel, the length of
// the full pixel-pair list worked out arithmetically, the full list written
// straight into the caller's arrays (image columns shared among threads: the
// offset of each is known in advance), and the sampled walk that hands every
// accepted pair to a sink in window order.
#ifndef PIXGRAPH_GRAPH_WINDOW_PAIR_MAP_KERNEL_H
#define PIXGRAPH_GRAPH_WINDOW_PAIR_MAP_KERNEL_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "parallel/parallel.h"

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

// The sums over the rows of the image that make up the unsampled list: a
// pixel's own-column part, 1 + (rows below in its window), and the height of
// its clipped window. Both are sums of clipped reaches, so they take
// constant time even for an image of 2^31 rows that is then refused; a row
// sees as far up as down, so the heights sum to nr + 2 (rows below).
struct WindowSums {
  std::int64_t ownColumn = 0, windowHeight = 0;
};
inline WindowSums windowSums(const PairWindow &s) {
  const std::int64_t below = clippedReachSum(s.nr, s.ri);
  WindowSums sums;
  sums.ownColumn = s.nr + below;
  sums.windowHeight = s.nr + 2 * below;
  return sums;
}

// Entries of the unsampled list before image column i (0 <= i <= nc): every
// column holds ownColumn plus (columns to its right) * windowHeight, and the
// columns to the right of i' < i, min(ci, nc - 1 - i'), are ci up to column
// nc - 1 - ci and then count down by one, so their sum has a closed form.
inline std::int64_t windowEntriesBefore(const PairWindow &s, const WindowSums &sums,
                                        std::int64_t i) {
  const std::int64_t nc = s.nc, ci = s.ci;
  const std::int64_t full = std::max<std::int64_t>(0, std::min<std::int64_t>(i, nc - ci));
  const std::int64_t tail = i - full;
  // Columns full .. i-1 have nc - 1 - full down to nc - i to their right;
  // the product may pass 2^63 for a single-row image of 2^31 columns.
  const std::uint64_t series =
      static_cast<std::uint64_t>(tail) * static_cast<std::uint64_t>((nc - 1 - full) + (nc - i)) / 2;
  const std::int64_t right = ci * full + static_cast<std::int64_t>(series);
  return i * sums.ownColumn + right * sums.windowHeight;
}

// Number of entries of the unsampled list, the sum over all pixels of
// 1 + (rows below in the own column) + (columns to the right) * (rows of
// the window), which factors into row and column sums, each in closed form.
// The result is below P (P + 1) / 2, which fits easily.
inline std::int64_t countWindowPairs(const PairWindow &s) {
  return windowEntriesBefore(s, windowSums(s), s.nc);
}

// Image columns first .. end-1 of the full list: columnStarts (P + 1
// elements) and rowIndices (countWindowPairs elements), both 0-based, lists
// in ascending pixel order, each list being its pixel and then the rest of
// its clipped window in ascending order; the list of column first starts at
// entry offset. Every value fits a 32-bit unsigned Index.
template <class Index>
void fillWindowColumns(const PairWindow &s, std::int64_t first, std::int64_t end,
                       std::int64_t offset, Index *rowIndices, Index *columnStarts) {
  const std::int64_t nr = s.nr;
  Index *out = rowIndices + offset;
  for (std::int64_t i = first; i < end; ++i) {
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
}

// Blocks of image columns for fillWindowPairs, the work being the list's
// entries.
inline parallel::Blocks windowBlocks(const PairWindow &s, std::int64_t entries) {
  return parallel::blocksEvenly(static_cast<std::size_t>(s.nc), static_cast<std::uint64_t>(entries),
                                parallel::kStreamingGrain);
}

// The full list, as fillWindowColumns writes it, for every image column;
// the blocks (windowBlocks) are shared by up to threads threads.
template <class Index>
void fillWindowPairs(const PairWindow &s, const parallel::Blocks &blocks, int threads,
                     Index *rowIndices, Index *columnStarts) {
  const WindowSums sums = windowSums(s);
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    const auto first = static_cast<std::int64_t>(blocks.bounds[b]);
    const auto end = static_cast<std::int64_t>(blocks.bounds[b + 1]);
    fillWindowColumns(s, first, end, windowEntriesBefore(s, sums, first), rowIndices, columnStarts);
  });
  const std::int64_t pixels = static_cast<std::int64_t>(s.nr) * s.nc;
  columnStarts[pixels] = static_cast<Index>(windowEntriesBefore(s, sums, s.nc));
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
