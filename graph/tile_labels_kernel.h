// Host-free core of tile_labels: round2 and constraint_classes, which writes
// the tile label of every pixel that a tile of the grid covers.
#ifndef PIXGRAPH_GRAPH_TILE_LABELS_KERNEL_H
#define PIXGRAPH_GRAPH_TILE_LABELS_KERNEL_H

#include <algorithm>
#include <cstdint>

namespace pixgraph {

// Rounds half away from zero; x must lie within the 32-bit range.
inline std::int32_t round2(double x) {
  return x >= 0 ? static_cast<std::int32_t>(x + 0.5) : static_cast<std::int32_t>(x - 0.5);
}

// Into the zero-filled nr x nc column-major array L, writes 1 + j + i tr on
// the pixels of tile (j, i): rows j h to j h + h - 1 and columns i w to
// i w + w - 1, clipped to the image, for the tr x tc tiles of the grid.
// Tiles never overlap and a tile's label depends only on its place in the
// grid, so only the tiles that reach into the image are visited: the work is
// bounded by the image, however large the tile counts.
inline void constraint_classes(double *L, std::int32_t nr, std::int32_t nc, std::int32_t tr,
                               std::int32_t tc, std::int32_t h, std::int32_t w) {
  if (nr <= 0 || nc <= 0 || tr <= 0 || tc <= 0 || h <= 0 || w <= 0) return;
  const std::int64_t rows = nr, cols = nc, height = h, width = w;
  const std::int64_t tileRows = std::min<std::int64_t>(tr, (rows + height - 1) / height);
  const std::int64_t tileCols = std::min<std::int64_t>(tc, (cols + width - 1) / width);
  for (std::int64_t i = 0; i < tileCols; ++i) {
    const std::int64_t colEnd = std::min(cols, (i + 1) * width);
    for (std::int64_t col = i * width; col < colEnd; ++col) {
      double *column = L + col * rows;
      for (std::int64_t j = 0; j < tileRows; ++j) {
        const double label = static_cast<double>(1 + j + i * tr);
        std::fill(column + j * height, column + std::min(rows, (j + 1) * height), label);
      }
    }
  }
}

}  // namespace pixgraph

#endif
