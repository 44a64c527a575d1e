// Gateway of coarse_restriction: C = coarse_restriction(L, block, weight, m)
// returns the lower triangle of P'*(L + L' - diag(diag(L)))*P, P the n x m
// aggregation whose row i holds weight(i) in column block(i). Every input is
// checked before anything is computed; the work buffers are freed before
// the call returns or fails. Calls the host directly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"
#include "mex_util/work_buffer.h"
#include "operators/coarse_restriction_kernel.h"

namespace {

// Turns the checked inputs into the host's sparse result through passes that each size the buffer
// of the next. Nodes are grouped by block, partners counted, sums made, sums for lower blocks
// moved to those blocks' columns, and the two lists merged column by column. The running totals in
// listStarts and inStarts connect the passes, so their order is fixed. All scratch arrays belong
// to one WorkBlocks and are used only until its release.
unsigned long long wide(std::uint64_t v) { return static_cast<unsigned long long>(v); }

const char *const kUsage =
    "coarse_restriction needs four inputs: the sparse matrix L, the block of every node, their "
    "weights and the number of blocks";

template <class T>
T *take(pixgraph::WorkBlocks &buffers, std::uint64_t count, const char *what) {
  return pixgraph::takeWork<T>(buffers, count, "coarse_restriction:outOfMemory", what);
}

// A full real double array of count elements.
void requireVector(const mxArray *a, std::size_t count, const char *what) {
  pixgraph::requireFullDouble(a, "coarse_restriction:input", what);
  // Only the element count is compared, so a row and a column of n values both pass.
  if (mxGetNumberOfElements(a) != count) {
    mexErrMsgIdAndTxt("coarse_restriction:size",
                      "%s must hold %llu values, one for every row of L (input 1); got %llu.",
                      what, wide(count), wide(mxGetNumberOfElements(a)));
  }
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  (void)nlhs;
  // Must come first, since the next line reads all four inputs.
  if (nrhs != 4) mexErrMsgIdAndTxt("coarse_restriction:nargin", "%s; got %d.", kUsage, nrhs);
  const mxArray *L = prhs[0], *block = prhs[1], *weight = prhs[2], *count = prhs[3];
  pixgraph::requireSparseDouble(L, "coarse_restriction:input", "L (input 1)");
  // Only the real values are read below, so an imaginary part would be dropped silently.
  if (mxIsComplex(L)) {
    mexErrMsgIdAndTxt("coarse_restriction:input", "L (input 1) must be a real sparse matrix.");
  }
  const std::size_t n = mxGetM(L);
  if (mxGetN(L) != n) {
    mexErrMsgIdAndTxt("coarse_restriction:size", "L (input 1) must be square; got %llu x %llu.",
                      wide(n), wide(mxGetN(L)));
  }
  requireVector(block, n, "block (input 2)");
  requireVector(weight, n, "weight (input 3)");
  pixgraph::requireFullDouble(count, "coarse_restriction:input", "m (input 4)");
  const std::size_t m = pixgraph::blockCount(count, "coarse_restriction:blocks", "m (input 4)");
  // Node numbers are kept as 32-bit values in members, so n is checked before any buffer is taken.
  pixgraph::requireNodeCount(n, "coarse_restriction:tooLarge", "L (input 1)");
  const double *b = mxGetPr(block);
  pixgraph::requireBlockValues(b, n, m, "coarse_restriction:nodes", "block (input 2)",
                               "m (input 4)");

  const mwIndex *Jc = mxGetJc(L);
  const std::uint64_t entries = n > 0 ? static_cast<std::uint64_t>(Jc[n]) : 0;
  // The threads, each with marks of 2m values of its own: fewer where they
  // would pass 256 MB.
  int threads =
      pixgraph::callThreads(entries + m, static_cast<int>(std::min<std::size_t>(m, 256)),
                            pixgraph::parallel::kStreamingGrain);
  // Marks take 4 bytes each, so the limit is 2^26 values. With m = 10,000,000 a thread needs
  // 20,000,000, and three threads fit where four do not. A single thread is kept even past the
  // limit.
  while (threads > 1 && static_cast<std::uint64_t>(threads) * 2 * m > (std::uint64_t(1) << 26))
    --threads;

  pixgraph::WorkBlocks buffers;
  auto *blockOf = take<std::uint32_t>(buffers, n, "blocks of the nodes");
  auto *starts = take<std::uint64_t>(buffers, m + 1, "start of every block");
  auto *members = take<std::uint32_t>(buffers, n, "nodes by block");
  auto *work = take<std::uint64_t>(buffers, m + 1, "work of every block");
  auto *listStarts = take<std::uint64_t>(buffers, m + 1, "sums' starts");
  auto *marks = take<std::uint32_t>(buffers, static_cast<std::uint64_t>(threads) * 2 * m,
                                    "marks of the threads");
  // Relies on the check of block's values above: a 0 would wrap to the largest 32-bit number and
  // index far outside the marks.
  for (std::size_t i = 0; i < n; ++i) blockOf[i] = static_cast<std::uint32_t>(b[i]) - 1;

  const pixgraph::RestrictedMatrix<mwIndex> matrix{n, mxGetPr(L), mxGetIr(L), Jc};
  const pixgraph::NodeGroups groups{n, m, blockOf, starts, members, work};
  pixgraph::groupNodes(matrix, groups);
  // The passes below pick their marks by part, not by thread, so the buffer suffices only while
  // there are no more parts than threads.
  const pixgraph::parallel::Blocks parts = pixgraph::groupParts(groups, threads);
  listStarts[0] = 0;
  // Counts go in one slot late so that the next loop can total them in place: counts 2, 3, 1 make
  // listStarts 0, 2, 5, 6, and the last is the length of sums.
  pixgraph::countPartners(matrix, groups, parts, threads, marks, listStarts + 1);
  for (std::size_t c = 0; c < m; ++c) listStarts[c + 1] += listStarts[c];
  auto *sums = take<pixgraph::RestrictionSum>(buffers, listStarts[m], "sums of the blocks");
  pixgraph::sumPartners(matrix, mxGetPr(weight), groups, parts, threads, marks, listStarts,
                        sums);

  // countLower overwrites the group starts, so nothing that walks the groups may run after this
  // point.
  auto *inStarts = starts;  // the groups are no longer read
  const std::uint64_t lower = pixgraph::countLower(m, listStarts, sums, inStarts);
  auto *inSums = take<pixgraph::RestrictionSum>(buffers, lower, "sums gathered");
  // Block 2's sum for block 0, for example, becomes a row 2 entry under column 0, which keeps the
  // result in the lower triangle.
  pixgraph::gatherLower(m, listStarts, sums, inStarts, inSums);

  std::uint64_t stored = 0;
  // A trial merge that only counts: sums that cancel to zero are left out, so the list lengths
  // alone would overstate the size.
  for (std::size_t c = 0; c < m; ++c)
    stored += pixgraph::mergeColumn(c, listStarts, sums, inStarts, inSums,
                                    [](std::uint32_t, double) {});
  mxArray *C = mxCreateSparse(static_cast<mwSize>(m), static_cast<mwSize>(m),
                              static_cast<mwSize>(stored > 0 ? stored : 1), mxREAL);
  if (C == nullptr) {
    // Released by hand because the error call does not return here.
    buffers.release();
    mexErrMsgIdAndTxt("coarse_restriction:outOfMemory",
                      "Not enough memory for the %llu x %llu result of %llu entries.", wide(m),
                      wide(m), wide(stored));
  }
  double *Pr = mxGetPr(C);
  mwIndex *Ir = mxGetIr(C), *Cj = mxGetJc(C);
  std::uint64_t at = 0;
  Cj[0] = 0;
  for (std::size_t c = 0; c < m; ++c) {
    // The same merge as the counting pass, over unchanged lists, so at ends at stored and the
    // writes stay within C. Rows arrive ascending, as the host's sparse format requires.
    pixgraph::mergeColumn(c, listStarts, sums, inStarts, inSums,
                          [&](std::uint32_t row, double value) {
                            Ir[at] = static_cast<mwIndex>(row);
                            Pr[at++] = value;
                          });
    Cj[c + 1] = static_cast<mwIndex>(at);
  }
  buffers.release();
  plhs[0] = C;
}
