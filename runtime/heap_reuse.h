// Host-free core of keep_freed_memory: while a request is open, the C
// library's allocator serves arrays of every size from its heap and keeps
// what is freed there for the next array, instead of mapping each large
// array afresh from the system and unmapping it when it is freed. A fresh
// array of a size just freed then costs no page faults: on a 1.9-million-row
// block of 12 vectors (184 MB) an array's first writes fault at about 1 GB/s
// on one core, and an iterative solver makes several such arrays an
// iteration. Requests nest; when the last ends, large arrays are mapped
// again and the memory kept is given back to the system. Only glibc's
// allocator has these controls; elsewhere nothing changes.
#ifndef PIXGRAPH_RUNTIME_HEAP_REUSE_H
#define PIXGRAPH_RUNTIME_HEAP_REUSE_H

#if defined(__linux__)
#include <malloc.h>
#endif

namespace pixgraph {

// Where glibc's allocator takes mallopt: its own sizes after the first large
// array has been freed (the largest threshold its dynamic rule reaches, and
// twice that to trim), which the first mallopt call fixes for the process.
constexpr int kMappedArraysMax = 65536;
constexpr int kMapThreshold = 32 * 1024 * 1024;
constexpr int kTrimThreshold = 2 * kMapThreshold;

// The open requests and whether the allocator took the change.
struct HeapReuse {
  int depth = 0;
  bool active = false;
};

// Opens a request; the first changes the allocator. True when freed memory
// is kept from now on.
inline bool beginHeapReuse(HeapReuse &state) {
  if (state.depth++ > 0) return state.active;
#if defined(__GLIBC__) && defined(M_MMAP_MAX)
  // Nothing kept is trimmed while a request is open: what is freed at the
  // heap's top would otherwise go back and fault in again.
  state.active = mallopt(M_TRIM_THRESHOLD, 0x7fffffff) == 1 && mallopt(M_MMAP_MAX, 0) == 1;
  if (!state.active) {
    mallopt(M_MMAP_MAX, kMappedArraysMax);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  }
#endif
  return state.active;
}

// Ends one open request (false when none was open); the last restores the
// allocator's sizes and gives the freed memory back.
inline bool endHeapReuse(HeapReuse &state) {
  if (state.depth <= 0) return false;
  if (--state.depth > 0) return true;
#if defined(__GLIBC__) && defined(M_MMAP_MAX)
  if (state.active) {
    mallopt(M_MMAP_MAX, kMappedArraysMax);
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    malloc_trim(0);
  }
#endif
  state.active = false;
  return true;
}

}  // namespace pixgraph

#endif
