// The sizes that every routine of the constrained fit reads (the fit
// context), the index functions over the fit's arrays, and the print hook
// through which the routines report: they never end a call, they print one
// line and go on, and the gateways bind the hook to mexPrintf.
#ifndef PIXGRAPH_FIT_FIT_CONTEXT_H
#define PIXGRAPH_FIT_FIT_CONTEXT_H

#include <cstdint>

namespace pixgraph {

// The most channels (and so the longest vector to project) any caller may
// pass; the routines work in fixed storage of this size.
constexpr std::int32_t kMaxChannels = 100;

// printf-like; mexPrintf itself has this type.
using Printer = int (*)(const char *format, ...);

// rows x cols pixels of K channels. The gateway refuses sizes for which
// rows cols K 8 reaches 2^31, so every index below fits 32-bit arithmetic.
struct FitContext {
  std::int32_t rows = 0, cols = 0, K = 0;
  Printer print = nullptr;
};

// Row i, column j, channel k (1-based) of a rows x cols x K column-major
// array, 0-based; with k = 1 it is the pixel number.
inline std::int32_t pixelIndex(const FitContext &c, std::int32_t i, std::int32_t j,
                               std::int32_t k) {
  return (i - 1) + c.rows * (j - 1) + c.rows * c.cols * (k - 1);
}

// Orientation t (1 horizontal, 2 vertical), channel k of the 2 x K variances.
inline std::int32_t varianceIndex(std::int32_t t, std::int32_t k) { return (t - 1) + 2 * (k - 1); }

// Direction s, channel k, pixel number p (0-based) of the 4 x K x P weights.
inline std::int32_t weightIndex(const FitContext &c, std::int32_t s, std::int32_t k,
                                std::int32_t p) {
  return (s - 1) + 4 * (k - 1) + 4 * c.K * p;
}

}  // namespace pixgraph

#endif
