// Asking early for the entries a loop over a long stream will read next:
// on the machines measured, the value and index streams of a large sparse
// matrix arrive sooner that way than through the hardware prefetcher alone.
#ifndef PIXGRAPH_SPARSE_KERNELS_PREFETCH_H
#define PIXGRAPH_SPARSE_KERNELS_PREFETCH_H

#include <cstdint>

#include "compiler.h"

namespace pixgraph {

// How many elements ahead of the current one a stream is fetched.
constexpr int kPrefetchAhead = 256;

// A hint only: the address is formed as an integer, so nothing points past
// an array's end, and a prefetch of an address outside it does not fault.
template <class T>
inline void prefetchAhead(const T *p) {
  PIXGRAPH_PREFETCH(reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(p) +
                                                   kPrefetchAhead * sizeof(T)));
}

}  // namespace pixgraph

#endif
