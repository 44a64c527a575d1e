// The work buffers of the plug-ins' kernels, from the host's allocator.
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

}  // namespace pixgraph

#endif
