// Host-free core of broadcast_vector_op: element-wise products of an array
// with a vector replicated down its columns ("col") or along its rows
// ("row"), real or complex, into a new array or over the array itself,
// without forming the replicated copy. Every element is its own product, so
// blocks of groups or runs may go to any threads.
#ifndef PIXGRAPH_DISCRETISE_BROADCAST_VECTOR_OP_KERNEL_H
#define PIXGRAPH_DISCRETISE_BROADCAST_VECTOR_OP_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "parallel/parallel.h"

namespace pixgraph {

// The array is read as g groups of n elements, k = j n + i, and element k
// is multiplied by v[i] (v repeated across the columns of an n x g matrix).
// Groups groupBegin to groupEnd - 1 are done; b may be a itself (in place),
// since each element is read before it is written and nothing else is.
template <class T, class Index>
void productCol(const T *a, const T *v, T *b, Index n, Index groupBegin, Index groupEnd) {
  for (Index j = groupBegin; j < groupEnd; ++j) {
    const T *aj = a + j * n;
    T *bj = b + j * n;
    for (Index i = 0; i < n; ++i) bj[i] = aj[i] * v[i];
  }
}

// The array is read as n runs of g elements, k = i g + j, and element k is
// multiplied by v[i] (v repeated down the rows of a g x n matrix). Runs
// vBegin to vEnd - 1 are done; b may be a itself.
template <class T, class Index>
void productRow(const T *a, const T *v, T *b, Index g, Index vBegin, Index vEnd) {
  for (Index i = vBegin; i < vEnd; ++i) {
    const T factor = v[i];
    const T *ai = a + i * g;
    T *bi = b + i * g;
    for (Index j = 0; j < g; ++j) bi[j] = ai[j] * factor;
  }
}

// (ar + i ai)(vr + i vi) for one element. Both parts of the old element and
// of the factor are loaded before either part is stored, so the destination
// may be the element itself (in place) or even the factor.
template <class T>
inline void complexProduct(const T *ar, const T *ai, T vr, T vi, T *br, T *bi) {
  const T xr = *ar, xi = *ai;
  *br = xr * vr - xi * vi;
  *bi = xi * vr + xr * vi;
}

// The complex products in the order of productCol; (br, bi) may be (ar, ai).
template <class T, class Index>
void complexProductCol(const T *ar, const T *ai, const T *vr, const T *vi, T *br, T *bi, Index n,
                       Index groupBegin, Index groupEnd) {
  for (Index j = groupBegin; j < groupEnd; ++j) {
    const Index base = j * n;
    for (Index i = 0; i < n; ++i)
      complexProduct(ar + base + i, ai + base + i, vr[i], vi[i], br + base + i, bi + base + i);
  }
}

// The complex products in the order of productRow; (br, bi) may be (ar, ai).
template <class T, class Index>
void complexProductRow(const T *ar, const T *ai, const T *vr, const T *vi, T *br, T *bi, Index g,
                       Index vBegin, Index vEnd) {
  for (Index i = vBegin; i < vEnd; ++i) {
    const T fr = vr[i], fi = vi[i];
    const Index base = i * g;
    for (Index j = 0; j < g; ++j)
      complexProduct(ar + base + j, ai + base + j, fr, fi, br + base + j, bi + base + j);
  }
}

enum class BroadcastDirection { row, col };

// Blocks of the g groups of n elements ("col") or of the n runs of g
// elements ("row") of an array, whose elements number g n.
inline parallel::Blocks broadcastBlocks(BroadcastDirection direction, std::size_t n,
                                        std::size_t g) {
  const std::size_t items = direction == BroadcastDirection::col ? g : n;
  return parallel::blocksEvenly(items, static_cast<std::uint64_t>(n) * g,
                                parallel::kStreamingGrain);
}

// B = A .* v replicated in the given direction, over the first g n elements
// of A, where n is the length of v. A is real when ai is null; a complex A
// with a real v (vi null) is the real product applied to each part, which is
// the complex product with a zero imaginary part of v. For the result in
// place, pass (br, bi) = (ar, ai). The blocks (broadcastBlocks) are shared
// by up to threads threads.
template <class T, class Index>
void broadcastProduct(const parallel::Blocks &blocks, int threads, BroadcastDirection direction,
                      const T *ar, const T *ai, const T *vr, const T *vi, T *br, T *bi, Index n,
                      Index g) {
  const bool col = direction == BroadcastDirection::col;
  parallel::runBlocks(blocks.count, threads, [&](int b) {
    const auto first = static_cast<Index>(blocks.bounds[b]);
    const auto end = static_cast<Index>(blocks.bounds[b + 1]);
    if (ai == nullptr || vi == nullptr) {
      if (col) {
        productCol(ar, vr, br, n, first, end);
        if (ai != nullptr) productCol(ai, vr, bi, n, first, end);
      } else {
        productRow(ar, vr, br, g, first, end);
        if (ai != nullptr) productRow(ai, vr, bi, g, first, end);
      }
    } else if (col) {
      complexProductCol(ar, ai, vr, vi, br, bi, n, first, end);
    } else {
      complexProductRow(ar, ai, vr, vi, br, bi, g, first, end);
    }
  });
}

}  // namespace pixgraph

#endif
