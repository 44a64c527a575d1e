// Helpers for the tests of the threaded kernels: the thread count a call
// sees (OMP_NUM_THREADS, set for a scope), the counts every such test runs,
// and a banded pattern large enough to be cut into many blocks.
#ifndef PIXGRAPH_TESTS_THREAD_ENV_H
#define PIXGRAPH_TESTS_THREAD_ENV_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace threads {

// The counts of the tests: one thread, and 2, 7 and 15 sharing the blocks.
inline const std::vector<int> &counts() {
  static const std::vector<int> c = {1, 2, 7, 15};
  return c;
}

// Sets or (value null) removes OMP_NUM_THREADS in the C runtime's
// environment, which the plug-ins read.
inline void setThreadVariable(const char *value) {
#if defined(_WIN32)
  _putenv_s("OMP_NUM_THREADS", value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv("OMP_NUM_THREADS", value, 1);
  } else {
    unsetenv("OMP_NUM_THREADS");
  }
#endif
}

// OMP_NUM_THREADS set to a value for the life of the object, then restored.
class Scoped {
 public:
  explicit Scoped(int threads) : Scoped(std::to_string(threads).c_str()) {}
  explicit Scoped(const char *value) {
    const char *old = std::getenv("OMP_NUM_THREADS");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setThreadVariable(value);
  }
  ~Scoped() { setThreadVariable(had_ ? old_.c_str() : nullptr); }
  Scoped(const Scoped &) = delete;
  Scoped &operator=(const Scoped &) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

// What a call that shares one kernel's work among threads asks the host: in
// build/matlab-threads, whose plug-ins are compiled as MATLAB's mex compiles
// them, the thread count (maxNumCompThreads); elsewhere nothing.
inline std::vector<std::string> hostQuestions() {
#if defined(PIXGRAPH_MATLAB_THREADS)
  return {"maxNumCompThreads"};
#else
  return {};
#endif
}

// A value in (0, 1] from an integer, cheap and reproducible.
inline double hashValue(std::uint64_t k) {
  k = (k ^ (k >> 31)) * 0x9E3779B97F4A7C15ull;
  k ^= k >> 29;
  return static_cast<double>((k >> 11) + 1) / 9007199254740992.0;
}

// The lower-triangle pattern of the pixel graph of an nr x nc image within
// radius r (rows ascending, diagonal first), or with full also the entries
// above the diagonal, in the host's compressed-column form.
template <class Index>
struct Pattern {
  std::size_t n = 0;
  std::vector<Index> jc, ir;
};

template <class Index>
Pattern<Index> bandPattern(int nr, int nc, int r, bool full = false) {
  Pattern<Index> p;
  p.n = static_cast<std::size_t>(nr) * static_cast<std::size_t>(nc);
  p.jc.push_back(0);
  for (int c = 0; c < nc; ++c)
    for (int row = 0; row < nr; ++row) {
      const int self = row + c * nr;
      for (int qc = std::max(0, c - r); qc <= std::min(nc - 1, c + r); ++qc)
        for (int qr = std::max(0, row - r); qr <= std::min(nr - 1, row + r); ++qr) {
          const int q = qr + qc * nr;
          if (q >= self || full) p.ir.push_back(static_cast<Index>(q));
        }
      p.jc.push_back(static_cast<Index>(p.ir.size()));
    }
  return p;
}

}  // namespace threads

#endif
