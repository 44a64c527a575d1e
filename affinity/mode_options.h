// What the affinity modes share when they read their options: double fields
// fetched so that messages name the mode's own line, the 0-based int32 copies
// of "map" and "location" that a mode owns, and the bounds checks that run
// once per call, after every option is read and before any weight.
#ifndef PIXGRAPH_AFFINITY_MODE_OPTIONS_H
#define PIXGRAPH_AFFINITY_MODE_OPTIONS_H

#include <cstddef>
#include <cstdint>

#include "compiler.h"
#include "mex_util/checked.h"

// An int32 block from the host allocator, freed with mxFree when its owner
// goes: a mode's buffers leave with the mode, also when an error unwinds its
// constructor half way through reading the options.
class HostInt32Buffer {
 public:
  HostInt32Buffer() = default;
  ~HostInt32Buffer() { release(); }
  HostInt32Buffer(const HostInt32Buffer &) = delete;
  HostInt32Buffer &operator=(const HostInt32Buffer &) = delete;

  void reset(std::int32_t *block) {
    release();
    data_ = block;
  }
  void release() {
    if (data_ != nullptr) mxFree(data_);
    data_ = nullptr;
  }
  std::int32_t *get() const { return data_; }
  std::int32_t operator[](std::ptrdiff_t k) const { return data_[k]; }

 private:
  std::int32_t *data_ = nullptr;
};

// Field name of element 0 of options (into field) and its double data, through
// mxGetField and mxGetPr; their messages carry the caller's file and line.
const double *getDoubleField(const mxArray *options, const char *name, const mxArray *&field,
                             MEXUTIL_CALL_SITE);

// A switch such as "isPhase": true when its scalar is neither 0 nor NaN.
bool getSwitchField(const mxArray *options, const char *name, MEXUTIL_CALL_SITE);

// rows * cols, or 2^31 - 1 when it is larger: such an image is refused
// (OptionBounds::planeFits) before any pixel number is used.
inline int pixelCount(int rows, int cols) {
  const std::int64_t count = static_cast<std::int64_t>(rows) * cols;
  return count > 2147483647 ? 2147483647 : static_cast<int>(count);
}

// A size as an int, or a clear error naming the option it belongs to.
int sizeToInt(std::size_t value, const char *field);

// Every element of the 1-based index array A (count of them) made 0-based,
// into out. A double array's int32 view is shifted in place; an int32 array is
// copied first, so the caller's array is never written.
void readZeroBasedCopy(const mxArray *A, int count, HostInt32Buffer &out);

// The first n values of the 1-based index array A as a new 0-based array of n
// elements, into out; returns the length of A. When A is shorter than n only
// its values are copied, and the bounds check refuses the call.
std::size_t readZeroBasedPrefix(const mxArray *A, int n, HostInt32Buffer &out);

// The first bounds problem among a mode's options. Each check does nothing
// once one has failed, so a later check may rely on the earlier ones; the mode
// then frees its buffers and refuses the call with id() and text().
class OptionBounds {
 public:
  bool failed() const { return id_ != nullptr; }
  const char *id() const { return id_; }
  const char *text() const { return text_; }

  // A sparse array stores fewer values than its size says.
  void full(const mxArray *A, const char *field);
  // Pixel numbers and offsets within a plane are int.
  void planeFits(const char *field, int rows, int cols);
  // A read together with field's rows x cols x planes.
  void sameSize(const mxArray *A, const char *name, const char *field, int rows, int cols,
                int planes);
  // A's first two dimensions are field's rows x cols.
  void sameRowsAndColumns(const mxArray *A, const char *name, const char *field, int rows,
                          int cols);
  // Node numbers 0 to n - 1 index the array field of length elements.
  void oneForEachNode(const char *field, std::size_t length, int n);
  // Nodes are the pixels of the rows x cols image field.
  void nodesArePixels(int n, const char *field, int rows, int cols);
  // values[q] for q < n must lie in 0 to limit - 1; what names the range.
  void valuesBelow(const char *field, const std::int32_t *values, int n, std::int64_t limit,
                   const char *what);
  // A (option field) holds planes planes of planeSize values. Sizes from
  // getDims3 ignore dimensions past the third, and one of 0 there leaves
  // the array without the values its first three promise.
  void holdsPlanes(const mxArray *A, const char *field, int planes, std::int64_t planeSize);

 private:
  void fail(const char *id, const char *format, ...) PIXGRAPH_PRINTF_FORMAT(3, 4);

  const char *id_ = nullptr;
  char text_[384] = {};
};

#endif
