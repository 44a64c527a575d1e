// What a gateway of the symmetric kernels (symmetric_blocks.h) prepares from
// the columns of W: the threads, the plan of blocks and its work buffer. On
// the calling thread, before any thread starts; with no memory for the
// buffer it destroys result and ends the call with id's out-of-memory error.
#ifndef PIXGRAPH_MEX_UTIL_SYMMETRIC_CALL_H
#define PIXGRAPH_MEX_UTIL_SYMMETRIC_CALL_H

#include <cstddef>
#include <cstdint>

#include "mex.h"
#include "mex_util/thread_count.h"
#include "mex_util/work_buffer.h"
#include "sparse_kernels/symmetric_blocks.h"

namespace pixgraph {

// The work buffer is the caller's to free (mxFree) when work is not null.
struct SymmetricCall {
  SymmetricBlocks plan;
  int threads = 1;
  double *work = nullptr;
};

// what names the kernel in the message ("the product", "the sums"); with
// columns > 1 the buffer and the threads are those of the block product of
// so many columns (blockWorkLength, blockProductSize), the host asked once
// for the plan and the product.
inline SymmetricCall prepareSymmetricCall(mwIndex n, const mwIndex *rows, const mwIndex *starts,
                                          bool belowOnly, mxArray *result, const char *id,
                                          const char *what, std::size_t columns = 1) {
  SymmetricCall call;
  HostThreads host;
  const SymmetricSize size = symmetricSize<mwIndex>(n, starts);
  call.threads = callThreads(size.work, size.count, kSymmetricGrain, host);
  call.plan = planSymmetricBlocks<mwIndex>(n, rows, starts, belowOnly, call.threads);
  if (columns > 1) {
    const SymmetricSize product = blockProductSize(call.plan, columns);
    call.threads = callThreads(product.work, product.count, kSymmetricGrain, host);
  }
  const std::size_t length = columns > 1
                                 ? blockWorkLength(call.plan, static_cast<std::size_t>(n), columns)
                                 : call.plan.workLength();
  if (length > 0) {
    call.work = workDoubles(length);
    if (call.work == nullptr) {
      mxDestroyArray(result);
      mexErrMsgIdAndTxt(id, "Not enough memory for the work buffer of %s (%llu values).", what,
                        static_cast<unsigned long long>(length));
    }
  }
  return call;
}

}  // namespace pixgraph

#endif
