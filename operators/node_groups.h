// The nodes of a square sparse matrix grouped by block (block[i] the block
// of node i), each block's nodes ascending, with the entries of the columns
// of the blocks before each block: the layout that the kernels working
// block by block (coarse_restriction, split_blocks) share out among threads,
// each block's columns read by one thread.
#ifndef PIXGRAPH_OPERATORS_NODE_GROUPS_H
#define PIXGRAPH_OPERATORS_NODE_GROUPS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "operators/sparse_columns.h"
#include "parallel/parallel.h"

namespace pixgraph {

// The nodes grouped by block, and the work of every block.
struct NodeGroups {
  std::size_t n = 0, m = 0;
  const std::uint32_t *blockOf = nullptr;  // n: each node's block, 0-based
  std::uint64_t *starts = nullptr;         // m + 1: block c's nodes are
  std::uint32_t *members = nullptr;        // members[starts[c] .. starts[c+1]-1]
  std::uint64_t *work = nullptr;           // m + 1: the entries of the blocks before c
};

// Fills groups.starts, members (ascending within a block) and work.
template <class Index>
void groupNodes(const SparseColumns<Index> &L, const NodeGroups &groups) {
  const std::size_t n = groups.n, m = groups.m;
  std::fill(groups.starts, groups.starts + m + 1, std::uint64_t(0));
  for (std::size_t i = 0; i < n; ++i) ++groups.starts[groups.blockOf[i] + 1];
  for (std::size_t c = 0; c < m; ++c) groups.starts[c + 1] += groups.starts[c];
  // work[c] first counts the members of block c placed so far; the running
  // totals of the entries overwrite it after
  std::fill(groups.work, groups.work + m + 1, std::uint64_t(0));
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t c = groups.blockOf[i];
    groups.members[groups.starts[c] + groups.work[c]++] = static_cast<std::uint32_t>(i);
  }
  groups.work[0] = 0;
  for (std::size_t c = 0; c < m; ++c) {
    std::uint64_t entries = 0;
    for (std::uint64_t k = groups.starts[c]; k < groups.starts[c + 1]; ++k) {
      const std::size_t j = groups.members[k];
      entries += static_cast<std::uint64_t>(L.Jc[j + 1] - L.Jc[j]);
    }
    groups.work[c + 1] = groups.work[c] + entries;
  }
}

// The blocks cut into parts of about equal work (entries and one unit a
// block).
inline parallel::Blocks groupParts(const NodeGroups &groups, int parts) {
  return parallel::blocksByEntries(groups.work, groups.m, std::max(parts, 1));
}

}  // namespace pixgraph

#endif
