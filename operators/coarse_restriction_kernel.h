// Host-free core of coarse_restriction: the lower triangle of P'*S*P, where
// S = L + L' - diag(diag(L)) is the symmetric matrix whose entries L stores
// (an entry off the diagonal stands for itself and its mirror) and P the
// n x m aggregation whose row i holds weight[i] in column block[i]. It is the
// Galerkin restriction of S to the vectors constant on every block: entry
// (a, c) sums weight[i]*S(i, j)*weight[j] over the nodes i of block a and j
// of block c.
//
// The work goes by coarse column c, the block whose nodes' columns of L are
// read: every stored entry (i, j) with j in block c adds to the pair of
// blocks {block[i], c}, twice when both are c (S holds it and its mirror).
// Block c's sums are made in an order fixed by L and block alone (its nodes
// ascending, each column's entries in storage order), into a list of its
// own, so that no sum depends on the thread count or on how the blocks are
// shared. An entry (a, c) of the result below the diagonal is block c's sum
// for a plus block a's sum for c, added in that order.
//
// Four steps: the nodes grouped by block (node_groups.h: one pass, on the
// calling thread); the count of each block's partner blocks, then the sums
// (blocks shared by threads, each with marks of its own); the sums for
// lower blocks counted and gathered under them (on the calling thread). The
// gateway allocates between the steps, since each sizes the next.
#ifndef PIXGRAPH_OPERATORS_COARSE_RESTRICTION_KERNEL_H
#define PIXGRAPH_OPERATORS_COARSE_RESTRICTION_KERNEL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "operators/node_groups.h"
#include "operators/sparse_columns.h"
#include "parallel/parallel.h"

namespace pixgraph {

// A partner block of a block and the sum for it.
struct RestrictionSum {
  std::uint32_t block;
  double value;
};

// The matrix whose entries are restricted, n x n.
template <class Index>
using RestrictedMatrix = SparseColumns<Index>;

namespace restriction_detail {

// Calls visit(a, j, k) for every stored entry k = (i, j) of the columns of
// block c's nodes, a = block of row i.
template <class Index, class Visit>
void forEntries(const RestrictedMatrix<Index> &L, const NodeGroups &groups, std::size_t c,
                Visit &&visit) {
  for (std::uint64_t q = groups.starts[c]; q < groups.starts[c + 1]; ++q) {
    const std::size_t j = groups.members[q];
    for (Index k = L.Jc[j]; k < L.Jc[j + 1]; ++k)
      visit(groups.blockOf[static_cast<std::size_t>(L.Ir[k])], j, k);
  }
}

}  // namespace restriction_detail

// counts[c] = the distinct blocks that block c's columns reach. marks holds
// parts.count x m values, m a part.
template <class Index>
void countPartners(const RestrictedMatrix<Index> &L, const NodeGroups &groups,
                   const parallel::Blocks &parts, int threads, std::uint32_t *marks,
                   std::uint64_t *counts) {
  const std::size_t m = groups.m;
  parallel::runBlocks(parts.count, threads, [&](int p) {
    std::uint32_t *mark = marks + static_cast<std::size_t>(p) * m;
    std::fill(mark, mark + m, std::uint32_t(0));
    for (std::size_t c = parts.bounds[p]; c < parts.bounds[p + 1]; ++c) {
      const auto tag = static_cast<std::uint32_t>(c + 1);
      std::uint64_t count = 0;
      restriction_detail::forEntries(L, groups, c, [&](std::uint32_t a, std::size_t, Index) {
        if (mark[a] != tag) {
          mark[a] = tag;
          ++count;
        }
      });
      counts[c] = count;
    }
  });
}

// Block c's sums, sorted by partner block, into sums[listStarts[c] ..
// listStarts[c+1]-1] (listStarts the running totals of countPartners's
// counts). marks holds parts.count x 2m values: a part's marks and the
// place of every partner in the list.
template <class Index>
void sumPartners(const RestrictedMatrix<Index> &L, const double *weight, const NodeGroups &groups,
                 const parallel::Blocks &parts, int threads, std::uint32_t *marks,
                 const std::uint64_t *listStarts, RestrictionSum *sums) {
  const std::size_t m = groups.m;
  parallel::runBlocks(parts.count, threads, [&](int p) {
    std::uint32_t *mark = marks + static_cast<std::size_t>(p) * 2 * m;
    std::uint32_t *place = mark + m;
    std::fill(mark, mark + m, std::uint32_t(0));
    for (std::size_t c = parts.bounds[p]; c < parts.bounds[p + 1]; ++c) {
      const auto tag = static_cast<std::uint32_t>(c + 1);
      RestrictionSum *list = sums + listStarts[c];
      std::uint32_t used = 0;
      restriction_detail::forEntries(L, groups, c, [&](std::uint32_t a, std::size_t j, Index k) {
        if (mark[a] != tag) {
          mark[a] = tag;
          place[a] = used;
          list[used++] = RestrictionSum{a, 0.0};
        }
        const std::size_t i = static_cast<std::size_t>(L.Ir[k]);
        const double term = weight[i] * L.Pr[k] * weight[j];
        list[place[a]].value += a == c && i != j ? 2 * term : term;
      });
      std::sort(list, list + used, [](const RestrictionSum &x, const RestrictionSum &y) {
        return x.block < y.block;
      });
    }
  });
}

namespace restriction_detail {

// Calls visit(a, sum) for every sum of block a whose partner is a lower
// block, the blocks a in ascending order.
template <class Visit>
void forLowerSums(std::size_t m, const std::uint64_t *listStarts, const RestrictionSum *sums,
                  Visit &&visit) {
  for (std::size_t a = 0; a < m; ++a)
    for (std::uint64_t q = listStarts[a]; q < listStarts[a + 1] && sums[q].block < a; ++q)
      visit(a, sums[q]);
}

}  // namespace restriction_detail

// inStarts (m + 1): where the sums gathered under each column start; returns
// their count, as many as the sums whose partner is lower.
inline std::uint64_t countLower(std::size_t m, const std::uint64_t *listStarts,
                                const RestrictionSum *sums, std::uint64_t *inStarts) {
  std::fill(inStarts, inStarts + m + 1, std::uint64_t(0));
  restriction_detail::forLowerSums(m, listStarts, sums, [&](std::size_t, const RestrictionSum &s) {
    ++inStarts[s.block + 1];
  });
  for (std::size_t c = 0; c < m; ++c) inStarts[c + 1] += inStarts[c];
  return inStarts[m];
}

// The sums for a lower block gathered under it, inStarts as countLower left
// it: block a's sum for c < a goes to column c, the blocks a in ascending
// order.
inline void gatherLower(std::size_t m, const std::uint64_t *listStarts,
                        const RestrictionSum *sums, std::uint64_t *inStarts,
                        RestrictionSum *inSums) {
  // inStarts[c] is the next free place of column c while filling; shifted
  // back after
  restriction_detail::forLowerSums(m, listStarts, sums,
                                   [&](std::size_t a, const RestrictionSum &s) {
                                     inSums[inStarts[s.block]++] =
                                         RestrictionSum{static_cast<std::uint32_t>(a), s.value};
                                   });
  for (std::size_t c = m; c > 0; --c) inStarts[c] = inStarts[c - 1];
  inStarts[0] = 0;
}

// Column c of the result: block c's own sums for partners c and up, merged
// with the gathered ones (own first, then gathered, where both are), zeros
// left out. Calls put(row, value) in ascending rows; returns the count.
template <class Put>
std::uint64_t mergeColumn(std::size_t c, const std::uint64_t *listStarts,
                          const RestrictionSum *sums, const std::uint64_t *inStarts,
                          const RestrictionSum *inSums, Put &&put) {
  std::uint64_t q = listStarts[c];
  const std::uint64_t qEnd = listStarts[c + 1];
  while (q < qEnd && sums[q].block < c) ++q;
  std::uint64_t g = inStarts[c];
  const std::uint64_t gEnd = inStarts[c + 1];
  std::uint64_t count = 0;
  while (q < qEnd || g < gEnd) {
    std::uint32_t row;
    double value;
    if (g == gEnd || (q < qEnd && sums[q].block < inSums[g].block)) {
      row = sums[q].block;
      value = sums[q++].value;
    } else if (q == qEnd || inSums[g].block < sums[q].block) {
      row = inSums[g].block;
      value = inSums[g++].value;
    } else {
      row = sums[q].block;
      value = sums[q++].value + inSums[g++].value;
    }
    if (value != 0.0) {
      put(row, value);
      ++count;
    }
  }
  return count;
}

}  // namespace pixgraph

#endif
