// Gateway of window_pair_map: [rowIndices, columnStarts] =
// window_pair_map(imageSize, radii[, rate]) lists, for every pixel, itself and
// the pixels of its window that follow it in column-major order, optionally a
// random sample of them, as two 0-based uint32 vectors in compressed-column form.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "graph/window_pair_map_kernel.h"
#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"

namespace {

using pixgraph::PairWindow;

constexpr std::int64_t kMaxCount = 2147483647;  // every count and offset is a signed 32-bit value

const char *const kNoSpaceForWork = "Not enough space for my computation.";
const char *const kNoSpaceForOutput = "Not enough space for the output matrix.";

// The first one or two values of a size or radius input, truncated toward
// zero into lo .. hi; a single value stands for both.
void readPair(const mxArray *a, std::int32_t lo, std::int32_t hi, const char *id, const char *what,
              const char *form, std::int32_t &first, std::int32_t &second) {
  pixgraph::requireFullDouble(a, id, what, pixgraph::Parts::realOrComplex);
  pixgraph::requireValues(a, 1, id, what, form);
  const double *values = mxGetPr(a);
  first = pixgraph::wholeNumber(values[0], lo, hi, id, what);
  second =
      mxGetNumberOfElements(a) > 1 ? pixgraph::wholeNumber(values[1], lo, hi, id, what) : first;
}

void readImageSize(const mxArray *a, PairWindow &shape) {
  readPair(a, 1, INT32_MAX, "window_pair_map:imageSize", "The image size (input 1)",
           "[rows columns], or one value for a square image", shape.nr, shape.nc);
  // P + 1 column starts are written, and P + 1 must be a 32-bit count.
  if (static_cast<std::int64_t>(shape.nr) * shape.nc > kMaxCount - 1) {
    mexErrMsgIdAndTxt("window_pair_map:tooLarge",
                      "An image of %d x %d pixels has more pixels than the 32-bit pixel-pair "
                      "list can index (at most 2147483646).",
                      shape.nr, shape.nc);
  }
}

void readRadii(const mxArray *a, PairWindow &shape) {
  readPair(a, INT32_MIN, INT32_MAX, "window_pair_map:radii", "Each radius (input 2)",
           "[rowRadius columnRadius], or one value for both", shape.ri, shape.ci);
  if (shape.ri < 0) shape.ri = 0;
  if (shape.ci < 0) shape.ci = 0;
}

// The rate counts only with exactly three inputs and a third input that has
// rows; otherwise it is 1.
double readRate(int nrhs, const mxArray *prhs[]) {
  if (nrhs != 3 || prhs[2] == nullptr || mxGetM(prhs[2]) == 0) return 1.0;
  const double rate =
      pixgraph::readNumber(prhs[2], "window_pair_map:rate", "The sampling rate (input 3)");
  // A rate of 0 or less would leave no room even for the pixel itself.
  if (rate <= 0) {
    mexErrMsgIdAndTxt("window_pair_map:rate",
                      "The sampling rate (input 3) must be above 0 (1 or more keeps the whole "
                      "window); got %g.",
                      rate);
  }
  return rate;
}

void refuseTooManyPairs(long long total) {
  mexErrMsgIdAndTxt("window_pair_map:tooLarge",
                    "The pixel-pair list of this image and window would hold %lld entries, more "
                    "than a 32-bit count allows (at most 2147483647).",
                    total);
}

// Accepted entries of a sampling call, in the order found, in a list of
// blocks from the host allocator. The total is unknown until the walk ends,
// and blocks that grow to a bounded size keep the slack small without ever
// moving what was stored.
class SampledEntries {
 public:
  // False when a block cannot be allocated or the total would pass kMaxCount.
  bool append(std::uint32_t value) {
    if (total_ == kMaxCount) {
      tooMany_ = true;
      return false;
    }
    if ((last_ == nullptr || last_->used == last_->capacity) && !grow()) return false;
    data(last_)[last_->used++] = value;
    ++total_;
    return true;
  }

  std::int64_t total() const { return total_; }
  bool tooMany() const { return tooMany_; }

  void copyTo(std::uint32_t *out) const {
    for (const Block *b = first_; b != nullptr; b = b->next) {
      std::memcpy(out, data(b), b->used * sizeof(std::uint32_t));
      out += b->used;
    }
  }

  void release() {
    while (first_ != nullptr) {
      Block *next = first_->next;
      mxFree(first_);
      first_ = next;
    }
    last_ = nullptr;
  }

 private:
  struct Block {
    Block *next;
    std::uint32_t capacity, used;
  };
  static constexpr std::uint32_t kFirstBlock = 1u << 14, kLargestBlock = 1u << 22;

  static std::uint32_t *data(Block *b) { return reinterpret_cast<std::uint32_t *>(b + 1); }
  static const std::uint32_t *data(const Block *b) {
    return reinterpret_cast<const std::uint32_t *>(b + 1);
  }

  bool grow() {
    const std::uint32_t capacity =
        last_ == nullptr ? kFirstBlock : std::min(2 * last_->capacity, kLargestBlock);
    auto *b = static_cast<Block *>(mxCalloc(sizeof(Block) + capacity * sizeof(std::uint32_t), 1));
    if (b == nullptr) return false;
    b->capacity = capacity;
    (last_ == nullptr ? first_ : last_->next) = b;
    last_ = b;
    return true;
  }

  Block *first_ = nullptr, *last_ = nullptr;
  std::int64_t total_ = 0;
  bool tooMany_ = false;
};

// Both outputs, or none: when the second cannot be created the first is
// destroyed before the error.
bool createOutputs(std::int64_t total, std::int64_t pixels, mxArray *&rowIndices,
                   mxArray *&columnStarts) {
  rowIndices = mxCreateNumericMatrix(static_cast<mwSize>(total), 1, mxUINT32_CLASS, mxREAL);
  if (rowIndices == nullptr) return false;
  columnStarts = mxCreateNumericMatrix(static_cast<mwSize>(pixels + 1), 1, mxUINT32_CLASS, mxREAL);
  if (columnStarts == nullptr) {
    mxDestroyArray(rowIndices);
    return false;
  }
  return true;
}

// Without sampling every list is its whole clipped window, whose length is
// known in advance, so the outputs are sized first and written in one pass
// with no work memory.
void listWholeWindows(const PairWindow &shape, mxArray *&rowIndices, mxArray *&columnStarts) {
  const std::int64_t pixels = static_cast<std::int64_t>(shape.nr) * shape.nc;
  const std::int64_t total = pixgraph::countWindowPairs(shape);
  if (total > kMaxCount) refuseTooManyPairs(total);
  if (!createOutputs(total, pixels, rowIndices, columnStarts)) mexErrMsgTxt(kNoSpaceForOutput);
  const pixgraph::parallel::Blocks blocks = pixgraph::windowBlocks(shape, total);
  const int threads =
      pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kStreamingGrain);
  pixgraph::fillWindowPairs(shape, blocks, threads,
                            static_cast<std::uint32_t *>(mxGetData(rowIndices)),
                            static_cast<std::uint32_t *>(mxGetData(columnStarts)));
}

// With sampling the draws decide the lengths, so the walk stores each list's
// count and its accepted entries, and the outputs are sized from the total.
void listSampledWindows(const PairWindow &shape, double rate, mxArray *&rowIndices,
                        mxArray *&columnStarts) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // The draws of rand() run from 0 to RAND_MAX: 2147483647 with glibc, but
  // 32767 with the Windows runtimes, where a fixed 2147483647 keeps every pair.
  const auto threshold = static_cast<std::int32_t>(std::ceil(rate * static_cast<double>(RAND_MAX)));
  const std::int32_t capacity = pixgraph::windowListCapacity(shape, rate);
  const std::int64_t pixels = static_cast<std::int64_t>(shape.nr) * shape.nc;

  auto *counts = static_cast<std::uint32_t *>(mxCalloc(static_cast<std::size_t>(pixels), 4));
  if (counts == nullptr) mexErrMsgTxt(kNoSpaceForWork);
  SampledEntries entries;
  // Where the walk was when it stopped, for the message if the list grows
  // past a 32-bit count: the final size is unknown then.
  std::int64_t examined = 0, pixel = 0;
  const bool walked = pixgraph::sampleWindowPairs(
      shape, capacity, threshold,
      [&] {
        ++examined;
        return std::rand();
      },
      [&](std::int64_t p, std::int64_t q) {
        pixel = p;
        ++counts[p];
        return entries.append(static_cast<std::uint32_t>(q));
      });
  if (!walked) {
    const bool tooMany = entries.tooMany();
    entries.release();
    mxFree(counts);
    if (tooMany) {
      mexErrMsgIdAndTxt("window_pair_map:tooLarge",
                        "The sampled pixel-pair list passed 2147483647 entries, the most a 32-bit "
                        "count allows, at pixel %lld of %lld, after %lld candidates had been "
                        "examined; use a lower rate or smaller radii.",
                        static_cast<long long>(pixel + 1), static_cast<long long>(pixels),
                        static_cast<long long>(examined));
    }
    mexErrMsgTxt(kNoSpaceForWork);
  }

  if (!createOutputs(entries.total(), pixels, rowIndices, columnStarts)) {
    entries.release();
    mxFree(counts);
    mexErrMsgTxt(kNoSpaceForOutput);
  }
  auto *starts = static_cast<std::uint32_t *>(mxGetData(columnStarts));
  std::uint32_t offset = 0;
  for (std::int64_t p = 0; p < pixels; ++p) {
    starts[p] = offset;
    offset += counts[p];
  }
  starts[pixels] = offset;
  entries.copyTo(static_cast<std::uint32_t *>(mxGetData(rowIndices)));
  entries.release();
  mxFree(counts);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 2) mexErrMsgTxt("Two input arguments required");
  if (nlhs > 2) mexErrMsgTxt("Too many output arguments.");

  PairWindow shape;
  readImageSize(prhs[0], shape);
  readRadii(prhs[1], shape);
  const double rate = readRate(nrhs, prhs);

  mxArray *rowIndices = nullptr, *columnStarts = nullptr;
  // A rate that is not a number is not below 1, so it samples nothing.
  if (rate < 1.0) {
    listSampledWindows(shape, rate, rowIndices, columnStarts);
  } else {
    listWholeWindows(shape, rowIndices, columnStarts);
  }

  plhs[0] = rowIndices;
  if (nlhs >= 2) {
    plhs[1] = columnStarts;
  } else {
    mxDestroyArray(columnStarts);
  }
}
