// The work buffers of the plug-ins' kernels, from the host's allocator: one
// of doubles, and the several blocks of a call that a gateway frees
// together before it returns or fails.
#ifndef PIXGRAPH_MEX_UTIL_WORK_BUFFER_H
#define PIXGRAPH_MEX_UTIL_WORK_BUFFER_H

#include <cstddef>
#include <cstdint>

#include "mex.h"

namespace pixgraph {

// count doubles from mxMalloc, not zero-filled: the kernels that take them
// write every part of their work before they read it, and a fill of
// hundreds of megabytes on one thread cost as much as a product of the
// whole matrix. Null when there is no memory for them or their bytes exceed
// a size.
inline double *workDoubles(std::size_t count) {
  return count <= SIZE_MAX / sizeof(double)
             ? static_cast<double *>(mxMalloc(count * sizeof(double)))
             : nullptr;
}

// The work blocks of one call, from mxMalloc, freed together by release()
// or when the object goes.
class WorkBlocks {
 public:
  WorkBlocks() = default;
  WorkBlocks(const WorkBlocks &) = delete;
  WorkBlocks &operator=(const WorkBlocks &) = delete;
  ~WorkBlocks() { release(); }
  // count elements of size bytes (at least one), or null when they do not
  // fit or the host has no memory for them.
  void *take(std::uint64_t count, std::size_t size) {
    if (used_ == kMost) return nullptr;
    if (count == 0) count = 1;
    if (count > SIZE_MAX / size) return nullptr;
    void *p = mxMalloc(static_cast<std::size_t>(count) * size);
    if (p != nullptr) blocks_[used_++] = p;
    return p;
  }
  void release() {
    for (int b = 0; b < used_; ++b) mxFree(blocks_[b]);
    used_ = 0;
  }

 private:
  static constexpr int kMost = 12;
  void *blocks_[kMost] = {};
  int used_ = 0;
};

// count values of T from blocks; when there is no memory for them, every
// block is freed and the call ends with id and "Not enough memory for the
// <what> (<count> values)."
template <class T>
T *takeWork(WorkBlocks &blocks, std::uint64_t count, const char *id, const char *what) {
  void *p = blocks.take(count, sizeof(T));
  if (p == nullptr) {
    blocks.release();
    mexErrMsgIdAndTxt(id, "Not enough memory for the %s (%llu values).", what,
                      static_cast<unsigned long long>(count));
  }
  return static_cast<T *>(p);
}

}  // namespace pixgraph

#endif
