// Host-free core of split_blocks: every block of nodes cut into the
// connected components of its strong links. A stored entry (i, j) of L off
// the diagonal is a link between nodes i and j of value w = L(i, j); the
// strength s(i) of a node is the largest positive value among its links (0
// when it has none; NaN never counts); a link is strong when both nodes are
// in one block, w > 0 and w >= theta * max(s(i), s(j)): strong for both of
// its nodes. A node without a strong link joins its strongest neighbour in
// its block instead (the largest positive value; of equal ones, the smaller
// node), where it has one. So a block across an edge of the image is cut
// there (each side holds its nodes together by links strong for both, and
// no link across is strong for both), and a node that noise left weakly
// linked to all joins one side without joining the two sides through it,
// as a link strong for one of its nodes only would. The components are
// numbered block after block, within a block in the order of their
// smallest node.
//
// Three steps, each on all cores. The strengths, by ranges of columns:
// every entry raises the strengths of both its nodes through an atomic
// maximum on their bits (the bits of non-negative doubles order as the
// doubles do, so the maximum is exact whatever the order); the same pass
// marks the span of every column that may hold links within its block. The
// strong links joined by a union-find per block, the blocks shared among
// threads: a block touches only its own nodes' trees and attachments, and
// reading the columns of its nodes visits each of its links once, since
// every entry lies in one column; then the nodes without a strong link
// joined to their strongest neighbours. The root of a tree is always its
// smallest node, so the roots are the components and number them in the
// order wanted: counted per block, given their first numbers by the
// running totals (on the calling thread), then numbered. No result depends
// on the thread count or on how the work is cut.
#ifndef PIXGRAPH_OPERATORS_SPLIT_BLOCKS_KERNEL_H
#define PIXGRAPH_OPERATORS_SPLIT_BLOCKS_KERNEL_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "compiler.h"
#include "operators/node_groups.h"
#include "operators/sparse_columns.h"
#include "parallel/parallel.h"

namespace pixgraph {

// A node's strength as the bits of a non-negative double.
using LinkStrength = std::atomic<std::uint64_t>;

// A node's strongest neighbour in its block through a link that is not
// strong: value 0 and node kNoNode while it has none; value -1 once the
// node has a strong link, when it joins no neighbour this way.
struct Attachment {
  double value;
  std::uint32_t node;
};

constexpr std::uint32_t kNoNode = UINT32_MAX;

// The entries of column j that may link node j within its block, as offsets
// from the column's start: first .. end-1, the first and last positive
// entries whose rows lie between the block's smallest and largest node
// (none when end is 0). A column holds at most n entries, fewer than 2^32.
struct ColumnSpan {
  std::uint32_t first, end;
};

namespace split_detail {

inline std::uint64_t bitsOf(double w) {
  std::uint64_t bits;
  std::memcpy(&bits, &w, sizeof bits);
  return bits;
}

inline double valueOf(const LinkStrength &s) {
  const std::uint64_t bits = s.load(std::memory_order_relaxed);
  double w;
  std::memcpy(&w, &bits, sizeof w);
  return w;
}

inline void raise(LinkStrength &s, std::uint64_t bits) {
  std::uint64_t now = s.load(std::memory_order_relaxed);
  while (now < bits && !s.compare_exchange_weak(now, bits, std::memory_order_relaxed)) {
  }
}

// The root of x's tree, halving the path on the way. Every node's parent
// is no larger than the node, so the root is the tree's smallest node.
inline std::uint32_t root(std::uint32_t *parent, std::uint32_t x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

// Offers node `other`, linked by w > 0, as a's strongest neighbour.
inline void offer(Attachment &a, double w, std::uint32_t other) {
  if (a.value >= 0 && (w > a.value || (w == a.value && other < a.node))) a = Attachment{w, other};
}

inline void unite(std::uint32_t *parent, std::uint32_t a, std::uint32_t b) {
  a = root(parent, a);
  b = root(parent, b);
  if (a < b) {
    parent[b] = a;
  } else if (b < a) {
    parent[a] = b;
  }
}

// Asks for the first kilobyte of values from .. to-1: a span read soon
// arrives before its turn (the columns of a block lie apart, too short for
// the hardware prefetcher to find), and a long one streams after that.
template <class T>
void prefetchSpan(const T *from, const T *to) {
  const auto *p = reinterpret_cast<const char *>(from);
  const auto *end = reinterpret_cast<const char *>(std::min(to, from + 1024 / sizeof(T)));
  for (; p < end; p += 64) PIXGRAPH_PREFETCH(p);
}

// How many nodes ahead of the current one a block's columns are fetched.
constexpr std::size_t kSpanAhead = 16;

}  // namespace split_detail

// The strengths of L's n nodes into room for n LinkStrength values (raw
// storage, started here), and the span of every column, by the column
// ranges of columns.
template <class Index>
LinkStrength *linkStrengths(const SparseColumns<Index> &L, const NodeGroups &groups,
                            const parallel::Blocks &columns, int threads, void *room,
                            ColumnSpan *spans) {
  auto *raw = static_cast<LinkStrength *>(room);
  parallel::runBlocks(columns.count, threads, [&](int b) {
    for (std::size_t j = columns.bounds[b]; j < columns.bounds[b + 1]; ++j)
      new (raw + j) LinkStrength(0);
  });
  LinkStrength *strength = std::launder(raw);
  parallel::runBlocks(columns.count, threads, [&](int b) {
    for (std::size_t j = columns.bounds[b]; j < columns.bounds[b + 1]; ++j) {
      const std::uint32_t c = groups.blockOf[j];
      const std::uint32_t lo = groups.members[groups.starts[c]];
      const std::uint32_t reach = groups.members[groups.starts[c + 1] - 1] - lo;
      const Index start = L.Jc[j];
      double own = 0;
      std::uint32_t first = UINT32_MAX, end = 0;
      // Without branches on the values, which follow no pattern.
      for (Index k = start; k < L.Jc[j + 1]; ++k) {
        const auto i = static_cast<std::size_t>(L.Ir[k]);
        // 0 for a value that never counts (NaN too) and on the diagonal
        const double w = L.Pr[k] > 0 && i != j ? L.Pr[k] : 0.0;
        own = std::max(own, w);
        const std::uint64_t bits = split_detail::bitsOf(w);
        if (bits > strength[i].load(std::memory_order_relaxed))
          split_detail::raise(strength[i], bits);
        const bool near = w > 0 && static_cast<std::uint32_t>(i - lo) <= reach;
        const auto at = static_cast<std::uint32_t>(k - start);
        first = near && first == UINT32_MAX ? at : first;
        end = near ? at + 1 : end;
      }
      if (own > 0) split_detail::raise(strength[j], split_detail::bitsOf(own));
      spans[j] = ColumnSpan{end > 0 ? first : 0, end};
    }
  });
  return strength;
}

// The strong links of every block joined in parent (n values, a node's
// parent in its tree), then every node without one to its strongest
// neighbour in its block (attach, n values, work room), and the components
// of block c counted into counts[c], for the blocks cut into parts.
template <class Index>
void joinStrongLinks(const SparseColumns<Index> &L, const NodeGroups &groups,
                     const parallel::Blocks &parts, int threads, double theta,
                     const LinkStrength *strength, const ColumnSpan *spans, std::uint32_t *parent,
                     Attachment *attach, std::uint64_t *counts) {
  parallel::runBlocks(parts.count, threads, [&](int p) {
    const std::uint32_t *partEnd = groups.members + groups.starts[parts.bounds[p + 1]];
    for (std::size_t c = parts.bounds[p]; c < parts.bounds[p + 1]; ++c) {
      const std::uint32_t *first = groups.members + groups.starts[c];
      const std::uint32_t *last = groups.members + groups.starts[c + 1];
      for (const std::uint32_t *q = first; q != last; ++q) {
        parent[*q] = *q;
        attach[*q] = Attachment{0.0, kNoNode};
      }
      for (const std::uint32_t *q = first; q != last; ++q) {
        if (partEnd - q > static_cast<std::ptrdiff_t>(split_detail::kSpanAhead)) {
          const std::uint32_t a = q[split_detail::kSpanAhead];
          const Index from = L.Jc[a] + static_cast<Index>(spans[a].first);
          const Index to = L.Jc[a] + static_cast<Index>(spans[a].end);
          split_detail::prefetchSpan(L.Ir + from, L.Ir + to);
          split_detail::prefetchSpan(L.Pr + from, L.Pr + to);
        }
        const std::uint32_t j = *q;
        const double sj = split_detail::valueOf(strength[j]);
        const Index to = L.Jc[j] + static_cast<Index>(spans[j].end);
        for (Index k = L.Jc[j] + static_cast<Index>(spans[j].first); k < to; ++k) {
          const auto i = static_cast<std::uint32_t>(L.Ir[k]);
          if (groups.blockOf[i] != c || i == j) continue;
          const double w = L.Pr[k];
          if (!(w > 0)) continue;
          // theta 0 takes every positive link, also where theta * Inf is NaN
          if (theta > 0 && !(w >= theta * std::max(split_detail::valueOf(strength[i]), sj))) {
            split_detail::offer(attach[i], w, j);
            split_detail::offer(attach[j], w, i);
            continue;
          }
          split_detail::unite(parent, i, j);
          attach[i].value = -1;
          attach[j].value = -1;
        }
      }
      for (const std::uint32_t *q = first; q != last; ++q)
        if (attach[*q].value > 0) split_detail::unite(parent, *q, attach[*q].node);
      std::uint64_t roots = 0;
      for (const std::uint32_t *q = first; q != last; ++q) roots += parent[*q] == *q;
      counts[c] = roots;
    }
  });
}

// part[i] = the component (1-based) of node i and origin[p] (unless null)
// = the block (1-based) of component p + 1, block c's components numbered
// from firstPart[c] + 1 (firstPart the running totals of the counts).
inline void numberParts(const NodeGroups &groups, const parallel::Blocks &parts, int threads,
                        std::uint32_t *parent, const std::uint64_t *firstPart, double *part,
                        double *origin) {
  parallel::runBlocks(parts.count, threads, [&](int p) {
    for (std::size_t c = parts.bounds[p]; c < parts.bounds[p + 1]; ++c) {
      std::uint64_t next = firstPart[c];
      // A root comes before the other nodes of its tree, which are larger.
      for (std::uint64_t q = groups.starts[c]; q < groups.starts[c + 1]; ++q) {
        const std::uint32_t x = groups.members[q];
        const std::uint32_t r = split_detail::root(parent, x);
        part[x] = r == x ? static_cast<double>(++next) : part[r];
      }
      if (origin != nullptr)
        std::fill(origin + firstPart[c], origin + firstPart[c + 1], static_cast<double>(c + 1));
    }
  });
}

}  // namespace pixgraph

#endif
