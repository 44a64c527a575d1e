// The base affinity: output creation, the fill loop, and the pattern check
// that guards every read of the pattern.
#include "affinity/Affinity.h"

#include "mex_util/checked.h"
#include "mex_util/thread_count.h"

Affinity::Affinity(const std::int32_t *rowIndices_, const std::int32_t *columnStarts_,
                   int nodeCount_, const mxArray *options_)
    : output(nullptr),
      options(options_),
      outPr(nullptr),
      outIr(nullptr),
      outJc(nullptr),
      rowIndices(rowIndices_),
      columnStarts(columnStarts_),
      nodeCount(nodeCount_),
      fill(&fillPattern<Affinity>) {
  // With n < 0 there is no columnStarts[n]; the size check below reports first.
  const mexutil_size entries = nodeCount >= 0 ? columnStarts[nodeCount] : 0;
  output = mxCreateSparseChecked(nodeCount, nodeCount, entries, 0);
  if (output == nullptr) mexErrMsgTxtChecked("Not enough memory for the output matrix");
  outPr = mxGetPrChecked(output);
  outIr = mxGetIrChecked(output);
  outJc = mxGetJcChecked(output);
}

Affinity::~Affinity() {
  if (output != nullptr) mxDestroyArray(output);
}

void Affinity::readOptions() {}

double Affinity::weight(int, int) { return 0.0; }

mxArray *Affinity::compute() {
  const auto blocks = pixgraph::parallel::blocksByEntries(
      columnStarts, static_cast<std::size_t>(nodeCount), pixgraph::parallel::kComputeGrain);
  fill(*this, blocks,
       pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kComputeGrain));
  mxArray *result = output;
  output = nullptr;  // the caller's from here on
  return result;
}

void Affinity::refuse(const char *id, const char *text) {
  mxDestroyArray(output);
  output = nullptr;
  mexErrMsgIdAndTxt(id, "%s", text);
}

namespace {

// uint32 values of 2^31 and above read as negative int32 and fail the range
// checks, so both classes are checked as int32.
void checkIndexClass(const mxArray *a, int input, const char *name) {
  const mxClassID id = mxGetClassIDChecked(a);
  if ((id != mxINT32_CLASS && id != mxUINT32_CLASS) || mxIsSparseChecked(a))
    mexErrMsgIdAndTxt("pixel_pair_weights:patternClass",
                      "Input %d (%s) must be a full int32 or uint32 array.", input, name);
}

}  // namespace

void checkPattern(const mxArray *rowIndexArray, const mxArray *columnStartArray, int n) {
  checkIndexClass(rowIndexArray, 1, "rowIndices");
  checkIndexClass(columnStartArray, 2, "columnStarts");
  const auto *rows = static_cast<const std::int32_t *>(mxGetDataChecked(rowIndexArray));
  const auto *starts = static_cast<const std::int32_t *>(mxGetDataChecked(columnStartArray));
  const std::size_t rowCount = mxGetNumberOfElementsChecked(rowIndexArray);

  if (starts[0] < 0)
    mexErrMsgIdAndTxt("pixel_pair_weights:columnStarts",
                      "columnStarts must start at 0 or more, but its first element is %d.",
                      static_cast<int>(starts[0]));
  for (int j = 0; j < n; ++j)
    if (starts[j + 1] < starts[j])
      mexErrMsgIdAndTxt("pixel_pair_weights:columnStarts",
                        "columnStarts must be non-decreasing, but element %d (%d) follows %d.",
                        j + 1, static_cast<int>(starts[j + 1]), static_cast<int>(starts[j]));
  if (static_cast<std::size_t>(starts[n]) > rowCount)
    mexErrMsgIdAndTxt("pixel_pair_weights:columnStarts",
                      "columnStarts ends at %d, but rowIndices has only %.0f elements.",
                      static_cast<int>(starts[n]), static_cast<double>(rowCount));

  // The rows, column by column, in blocks that threads may share; each block
  // keeps its first fault, and the fault of the lowest block is the first in
  // storage order, which is the one reported.
  struct RowFault {
    int column = -1;  // -1: none in this block
    std::int32_t row = 0, previous = 0;
  };
  const auto blocks = pixgraph::parallel::blocksByEntries(starts, static_cast<std::size_t>(n),
                                                          pixgraph::parallel::kStreamingGrain);
  RowFault faults[pixgraph::parallel::Blocks::kMaxBlocks];
  const int threads =
      pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kStreamingGrain);
  pixgraph::parallel::runBlocks(blocks.count, threads, [&](int b) {
    const int last = static_cast<int>(blocks.bounds[b + 1]);
    for (int j = static_cast<int>(blocks.bounds[b]); j < last; ++j) {
      std::int32_t previous = -1;
      for (std::int32_t p = starts[j]; p < starts[j + 1]; ++p) {
        const std::int32_t i = rows[p];
        // Hosts take a sparse column to have strictly ascending rows; an
        // unsorted one would give wrong answers later, not an error.
        if (i < 0 || i >= n || i <= previous) {
          faults[b] = {j, i, previous};
          return;
        }
        previous = i;
      }
    }
  });
  for (int b = 0; b < blocks.count; ++b) {
    const RowFault &f = faults[b];
    if (f.column < 0) continue;
    if (f.row < 0 || f.row >= n)
      mexErrMsgIdAndTxt("pixel_pair_weights:rowIndex",
                        "Row index %d in column %d lies outside 0 to %d.", static_cast<int>(f.row),
                        f.column, n - 1);
    mexErrMsgIdAndTxt("pixel_pair_weights:rowOrder",
                      "Row indices of column %d must ascend strictly, but %d follows %d.",
                      f.column, static_cast<int>(f.row), static_cast<int>(f.previous));
  }
}
