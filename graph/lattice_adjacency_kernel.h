// Host-free core of lattice_adjacency: the stored-entry counts of the 4- and
// 8-connected pixel lattices and the two kernels that write their
// compressed-column patterns into arrays the caller has sized.
#ifndef PIXGRAPH_GRAPH_LATTICE_ADJACENCY_KERNEL_H
#define PIXGRAPH_GRAPH_LATTICE_ADJACENCY_KERNEL_H

#include <cstdint>

namespace pixgraph {

// Twice the number of lattice edges of an nr x nc image (nr, nc >= 1), so
// both directions of every edge: 2 (2 nr nc - nr - nc), plus the two
// diagonals of every 2 x 2 block for 8-connectivity.
inline std::int64_t latticeEntryCount(std::int64_t nr, std::int64_t nc, bool fourConnected) {
  const std::int64_t straight = 2 * (2 * nr * nc - nr - nc);
  return fourConnected ? straight : straight + 4 * (nr - 1) * (nc - 1);
}

// Column starts (nr nc + 1) and row indices (latticeEntryCount) of the
// 4-connected lattice, pixels numbered column-major. Each column lists left,
// up, down, right, which is ascending order.
template <class Index>
void computeW_4(Index *ir, Index *jc, std::int32_t nr, std::int32_t nc) {
  std::int64_t k = 0;
  const std::int64_t rows = nr;
  for (std::int64_t c = 0; c < nc; ++c) {
    const bool left = c > 0, right = c < nc - 1;
    for (std::int64_t r = 0; r < rows; ++r) {
      const std::int64_t p = r + c * rows;
      jc[p] = static_cast<Index>(k);
      if (left) ir[k++] = static_cast<Index>(p - rows);
      if (r > 0) ir[k++] = static_cast<Index>(p - 1);
      if (r < rows - 1) ir[k++] = static_cast<Index>(p + 1);
      if (right) ir[k++] = static_cast<Index>(p + rows);
    }
  }
  jc[rows * nc] = static_cast<Index>(k);
}

// The same for the 8-connected lattice: up-left, left, down-left, up, down,
// up-right, right, down-right, again ascending.
template <class Index>
void computeW_8(Index *ir, Index *jc, std::int32_t nr, std::int32_t nc) {
  std::int64_t k = 0;
  const std::int64_t rows = nr;
  for (std::int64_t c = 0; c < nc; ++c) {
    const bool left = c > 0, right = c < nc - 1;
    for (std::int64_t r = 0; r < rows; ++r) {
      const std::int64_t p = r + c * rows;
      const bool up = r > 0, down = r < rows - 1;
      jc[p] = static_cast<Index>(k);
      if (left) {
        if (up) ir[k++] = static_cast<Index>(p - rows - 1);
        ir[k++] = static_cast<Index>(p - rows);
        if (down) ir[k++] = static_cast<Index>(p - rows + 1);
      }
      if (up) ir[k++] = static_cast<Index>(p - 1);
      if (down) ir[k++] = static_cast<Index>(p + 1);
      if (right) {
        if (up) ir[k++] = static_cast<Index>(p + rows - 1);
        ir[k++] = static_cast<Index>(p + rows);
        if (down) ir[k++] = static_cast<Index>(p + rows + 1);
      }
    }
  }
  jc[rows * nc] = static_cast<Index>(k);
}

}  // namespace pixgraph

#endif
