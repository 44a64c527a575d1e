// Option reading and bounds checks shared by the affinity modes. A bounds
// problem is only recorded here; the mode refuses the call once it has read
// every option, so the messages of the option reads keep their order.
#include "affinity/mode_options.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "affinity/affinity_helpers.h"
#include "mex_util/options.h"

// Turns option fields into data pointers, flags and 0-based index buffers, then tests their sizes
// and index ranges. The getters go through the host's checked calls and hand back the array as
// well, so that the later bounds checks can inspect it. Both index readers convert with
// toInt32Array and shift with addToAll, but get their writable buffer in different ways. The
// OptionBounds checks share id_ and text_: the first failure fills them and silences the rest, so
// the order in which a mode calls the checks decides which message is shown.
const double *getDoubleField(const mxArray *options, const char *name, const mxArray *&field,
                             const char *file, int line) {
  field = mxGetFieldChecked(options, 0, name, file, line);
  return mxGetPrChecked(field, file, line);
}

bool getSwitchField(const mxArray *options, const char *name, const char *file, int line) {
  const double value =
      mxGetScalarChecked(mxGetFieldChecked(options, 0, name, file, line), file, line);
  // NaN compares unequal to 0.0, so without the second test a NaN switch would count as on.
  return value != 0.0 && !std::isnan(value);
}

int sizeToInt(std::size_t value, const char *field) {
  // Compared before the cast: 2^31 elements would otherwise turn into a negative int.
  if (value > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    mexErrMsgIdAndTxt("pixel_pair_weights:tooLarge",
                      "Option \"%s\" has more than 2^31-1 elements; sizes are 32-bit.", field);
  return static_cast<int>(value);
}

void readZeroBasedCopy(const mxArray *A, int count, HostInt32Buffer &out) {
  std::int32_t *view = toInt32Array(A);
  // The class decides ownership: for a double array the view is a separate buffer that out can
  // take over, while for int32 it is A's own data.
  if (mxGetClassIDChecked(A) == mxDOUBLE_CLASS) {
    out.reset(view);  // a new buffer already, null when A is empty
  } else if (count > 0) {
    auto *copy = static_cast<std::int32_t *>(
        mxCallocChecked(static_cast<std::size_t>(count), sizeof(std::int32_t)));
    if (copy == nullptr)
      mexErrMsgIdAndTxt("pixel_pair_weights:outOfMemory",
                        "Not enough memory for a 0-based copy of %d indices.", count);
    // Reads count elements from A, so count must not exceed A's length.
    std::memcpy(copy, view, static_cast<std::size_t>(count) * sizeof(std::int32_t));
    out.reset(copy);
  }
  // Index 1 becomes 0, and an invalid 0 becomes -1, which valuesBelow later rejects.
  addToAll(-1, out.get(), count);
}

std::size_t readZeroBasedPrefix(const mxArray *A, int n, HostInt32Buffer &out) {
  HostInt32Buffer converted;
  std::int32_t *view = toInt32Array(A);
  // Owns the temporary conversion until return; an int32 view still belongs to A and must not be
  // freed here.
  if (mxGetClassIDChecked(A) == mxDOUBLE_CLASS) converted.reset(view);
  const std::size_t length = mxGetNumberOfElementsChecked(A);
  out.reset(newFilledInt32Array(n, 0));
  // With n = 5 and 3 values in A, 3 are copied, elements 3 and 4 stay 0, and the returned 3 makes
  // oneForEachNode fail. Comparing as size_t means a length beyond int is never narrowed.
  const int copied = length < static_cast<std::size_t>(n) ? static_cast<int>(length) : n;
  if (copied > 0)
    std::memcpy(out.get(), view, static_cast<std::size_t>(copied) * sizeof(std::int32_t));
  addToAll(-1, out.get(), copied);
  return length;
}

void OptionBounds::fail(const char *id, const char *format, ...) {
  va_list args;
  va_start(args, format);
  // A message longer than text_ is cut short but still null-terminated.
  std::vsnprintf(text_, sizeof text_, format, args);
  va_end(args);
  // Setting id_ is what makes failed() true. Only the pointer is kept, so id must outlive this
  // object; the checks pass string literals.
  id_ = id;
}

void OptionBounds::full(const mxArray *A, const char *field) {
  if (failed() || !mxIsSparseChecked(A)) return;
  fail("pixel_pair_weights:sparseOption",
       "Option \"%s\" must be a full double array, not a sparse one.", field);
}

void OptionBounds::planeFits(const char *field, int rows, int cols) {
  // Multiplied in 64 bits, since 50000 x 50000 = 2500000000 would overflow int.
  if (failed() || static_cast<std::int64_t>(rows) * cols <= std::numeric_limits<int>::max()) return;
  fail("pixel_pair_weights:tooLarge",
       "Option \"%s\" has %d x %d pixels, more than 2^31-1; pixel numbers are 32-bit.", field, rows,
       cols);
}

void OptionBounds::sameSize(const mxArray *A, const char *name, const char *field, int rows,
                            int cols, int planes) {
  if (failed()) return;
  int r = 0, c = 0, p = 0;
  getDims3(A, r, c, p);
  if (r == rows && c == cols && p == planes) return;
  fail("pixel_pair_weights:sizeMismatch",
       "Option \"%s\" is %d x %d x %d, but \"%s\" is %d x %d x %d; they must have the same size.",
       name, r, c, p, field, rows, cols, planes);
}

void OptionBounds::sameRowsAndColumns(const mxArray *A, const char *name, const char *field,
                                      int rows, int cols) {
  if (failed()) return;
  int r = 0, c = 0, p = 0;
  getDims3(A, r, c, p);
  // The plane count p is deliberately left out of the comparison, so the two arrays may differ in
  // depth.
  if (r == rows && c == cols) return;
  fail("pixel_pair_weights:sizeMismatch",
       "Option \"%s\" has %d x %d pixels, but \"%s\" has %d x %d; they must have the same rows "
       "and columns.",
       name, r, c, field, rows, cols);
}

void OptionBounds::oneForEachNode(const char *field, std::size_t length, int n) {
  // A longer array passes; only the first n elements matter.
  if (failed() || length >= static_cast<std::size_t>(n)) return;
  fail("pixel_pair_weights:indexCount",
       "Option \"%s\" has %.0f elements, but the pattern has %d nodes; it needs one for each "
       "node.",
       field, static_cast<double>(length), n);
}

void OptionBounds::nodesArePixels(int n, const char *field, int rows, int cols) {
  if (failed() || n <= static_cast<std::int64_t>(rows) * cols) return;
  fail("pixel_pair_weights:nodeOutsideImage",
       "The pattern has %d nodes, but \"%s\" has only %d x %d pixels; every node must be a pixel "
       "of the image.",
       n, field, rows, cols);
}

void OptionBounds::valuesBelow(const char *field, const std::int32_t *values, int n,
                               std::int64_t limit, const char *what) {
  // The loop reads n values, so for a buffer sized by its option, such as "map", oneForEachNode
  // has to run first: its failure ends the check here.
  if (failed()) return;
  for (int q = 0; q < n; ++q) {
    // The lower bound catches an original index of 0 or less; a limit of 0 rejects every value.
    if (values[q] >= 0 && values[q] < limit) continue;
    // The message gives the value as the user wrote it: a stored -1 is reported as 0. Widening
    // before adding 1 keeps the largest int32 from overflowing. The node number q stays 0-based.
    fail("pixel_pair_weights:indexRange",
         "Option \"%s\" holds %lld for node %d, but its values must be %s, from 1 to %lld.", field,
         static_cast<long long>(values[q]) + 1, q, what, static_cast<long long>(limit));
    return;
  }
}

void OptionBounds::holdsPlanes(const mxArray *A, const char *field, int planes,
                               std::int64_t planeSize) {
  if (failed()) return;
  const std::size_t elements = mxGetNumberOfElementsChecked(A);
  // Both factors lie in 0 to 2^31 - 1, so the product cannot wrap.
  const std::uint64_t needed =
      static_cast<std::uint64_t>(planes) * static_cast<std::uint64_t>(planeSize);
  // Surplus elements are accepted. A 10 x 10 x 3 x 0 array has 0 elements although its first three
  // dimensions call for 3 * 100 = 300, so it fails here.
  if (static_cast<std::uint64_t>(elements) >= needed) return;
  fail("pixel_pair_weights:elementCount",
       "Option \"%s\" has %.0f elements, but %d planes of %lld values need %.0f.", field,
       static_cast<double>(elements), planes, static_cast<long long>(planeSize),
       static_cast<double>(needed));
}
