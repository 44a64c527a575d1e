// The threads a call may use, as the host sets it: MATLAB's
// maxNumCompThreads where the plug-in runs in MATLAB, otherwise
// OMP_NUM_THREADS or the CPUs the process may use. Asked on the calling
// thread, before any thread starts, and only by calls large enough to share.
#ifndef PIXGRAPH_MEX_UTIL_THREAD_COUNT_H
#define PIXGRAPH_MEX_UTIL_THREAD_COUNT_H

#include <cstdint>

#include "mex.h"
#include "parallel/parallel.h"

// MATLAB's own mex defines MATLAB_MEX_FILE; Octave has no maxNumCompThreads,
// so its builds (octave_mex_h) never ask. The own host's tree of plug-ins
// built with MATLAB_MEX_FILE (build/matlab-threads) runs this branch against
// the host's answer.
#if !defined(PIXGRAPH_SINGLE_THREAD) && defined(MATLAB_MEX_FILE) && !defined(octave_mex_h)
#define PIXGRAPH_ASK_MATLAB_THREADS 1
#endif

namespace pixgraph {

inline int hostThreads() {
#if defined(PIXGRAPH_ASK_MATLAB_THREADS)
  // Trapped, so a MATLAB without the function cannot end the call.
  mxArray *count = nullptr;
  mxArray *failure = mexCallMATLABWithTrap(1, &count, 0, nullptr, "maxNumCompThreads");
  int threads = 0;
  if (failure == nullptr && count != nullptr && mxGetNumberOfElements(count) == 1 &&
      mxIsNumeric(count)) {
    const double value = mxGetScalar(count);
    if (value >= 1)
      threads = value < parallel::kMaxThreads ? static_cast<int>(value) : parallel::kMaxThreads;
  }
  if (count != nullptr) mxDestroyArray(count);
  if (failure != nullptr) mxDestroyArray(failure);
  if (threads > 0) return threads;
#endif
  return parallel::environmentThreads();
}

#if defined(PIXGRAPH_SMALL_GRAINS)
// The fuzz trees share small calls only: they are instrumented throughout,
// and threads writing the shared coverage counters side by side ran a call
// of 4 million entries four times slower than one thread did.
constexpr std::uint64_t kLargestSharedWork = std::uint64_t(1) << 16;
#endif

// The host's answer, asked at most once for all the kernels of one call,
// and only when one of them is large enough to share.
class HostThreads {
 public:
  int get() {
    if (count_ == 0) count_ = hostThreads();
    return count_;
  }

 private:
  int count_ = 0;
};

// The threads for work units cut into blocks by grain: 1 for a call too
// small to share, which then never asks the host; host answers for every
// kernel of the call.
inline int callThreads(std::uint64_t work, int blocks, const parallel::Grain &grain,
                       HostThreads &host) {
  if (blocks <= 1 || work < 2 * grain.threadWork) return 1;
#if defined(PIXGRAPH_SMALL_GRAINS)
  if (work > kLargestSharedWork) return 1;
#endif
  return parallel::threadsFor(work, blocks, host.get(), grain);
}

// The same for a call of one kernel.
inline int callThreads(std::uint64_t work, int blocks, const parallel::Grain &grain) {
  HostThreads host;
  return callThreads(work, blocks, grain, host);
}

}  // namespace pixgraph

#endif
