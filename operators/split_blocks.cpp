// Gateway of split_blocks: [part, origin] = split_blocks(L, block, m, theta)
// cuts every block of nodes into the connected components of its strong
// links (split_blocks_kernel.h): part(i) the component of node i, numbered
// block after block, origin(p) the block of component p. Every input is
// checked before anything is computed; the work buffers are freed before
// the call returns or fails. Calls the host directly.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"
#include "mex_util/work_buffer.h"
#include "operators/split_blocks_kernel.h"

namespace {

// The messages print with %llu, and a variadic call converts nothing, so each 64-bit count must
// arrive as exactly unsigned long long.
unsigned long long wide(std::uint64_t v) { return static_cast<unsigned long long>(v); }

const char *const kUsage =
    "split_blocks needs four inputs: the sparse matrix L, the block of every node, the number "
    "of blocks and the threshold theta";

template <class T>
T *take(pixgraph::WorkBlocks &buffers, std::uint64_t count, const char *what) {
  return pixgraph::takeWork<T>(buffers, count, "split_blocks:outOfMemory", what);
}

// An n x 1 double output; on failure the buffers and made are freed first.
mxArray *makeColumn(std::size_t n, pixgraph::WorkBlocks &buffers, mxArray *made, const char *what) {
  // One double per row; n may be 0, which gives an empty column.
  mxArray *a = mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL);
  if (a == nullptr) {
    // mexErrMsgIdAndTxt does not come back here, so whatever this call holds is let go first. made
    // is null while the first output is being created.
    if (made != nullptr) mxDestroyArray(made);
    buffers.release();
    mexErrMsgIdAndTxt("split_blocks:outOfMemory", "Not enough memory for the %llu x 1 %s.", wide(n),
                      what);
  }
  return a;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  // Comes before the reads of prhs, which has no entries past nrhs.
  if (nrhs != 4) mexErrMsgIdAndTxt("split_blocks:nargin", "%s; got %d.", kUsage, nrhs);
  if (nlhs > 2) {
    mexErrMsgIdAndTxt("split_blocks:nargin",
                      "split_blocks gives at most two outputs, the part of every node and the "
                      "block of every part; asked for %d.",
                      nlhs);
  }
  const mxArray *L = prhs[0], *block = prhs[1], *count = prhs[2], *threshold = prhs[3];
  pixgraph::requireSparseDouble(L, "split_blocks:input", "L (input 1)");
  if (mxIsComplex(L)) {
    mexErrMsgIdAndTxt("split_blocks:input", "L (input 1) must be a real sparse matrix.");
  }
  const std::size_t n = mxGetM(L);
  if (mxGetN(L) != n) {
    mexErrMsgIdAndTxt("split_blocks:size", "L (input 1) must be square; got %llu x %llu.", wide(n),
                      wide(mxGetN(L)));
  }
  pixgraph::requireFullDouble(block, "split_blocks:input", "block (input 2)");
  if (mxGetNumberOfElements(block) != n) {
    mexErrMsgIdAndTxt("split_blocks:size",
                      "block (input 2) must hold %llu values, one for every row of L (input 1); "
                      "got %llu.",
                      wide(n), wide(mxGetNumberOfElements(block)));
  }
  pixgraph::requireFullDouble(count, "split_blocks:input", "m (input 3)");
  pixgraph::requireFullDouble(threshold, "split_blocks:input", "theta (input 4)");
  const std::size_t m = pixgraph::blockCount(count, "split_blocks:blocks", "m (input 3)");
  // A threshold that is empty or has several elements becomes NaN. NaN fails both comparisons
  // below, so the negated test rejects it together with a NaN passed by the caller.
  const double theta = mxGetNumberOfElements(threshold) == 1 ? mxGetPr(threshold)[0] : NAN;
  if (!(theta >= 0 && theta <= 1)) {
    mexErrMsgIdAndTxt("split_blocks:theta",
                      "theta (input 4) must be one number from 0 to 1, the share of the "
                      "stronger of its nodes' strengths that a link needs to be strong.");
  }
  // Nodes are stored as 32-bit numbers from here on, with UINT32_MAX kept for kNoNode, so n is
  // checked before any buffer is filled.
  pixgraph::requireNodeCount(n, "split_blocks:tooLarge", "L (input 1)");
  const double *b = mxGetPr(block);
  // Must precede the cast to uint32_t below, which is undefined for NaN or out-of-range doubles;
  // the result then indexes starts.
  pixgraph::requireBlockValues(b, n, m, "split_blocks:nodes", "block (input 2)", "m (input 3)");

  pixgraph::WorkBlocks buffers;
  auto *blockOf = take<std::uint32_t>(buffers, n, "blocks of the nodes");
  auto *starts = take<std::uint64_t>(buffers, m + 1, "start of every block");
  auto *members = take<std::uint32_t>(buffers, n, "nodes by block");
  auto *work = take<std::uint64_t>(buffers, m + 1, "work of every block");
  // Left untyped because linkStrengths constructs the atomics in this raw storage itself.
  void *strengthRoom = take<pixgraph::LinkStrength>(buffers, n, "strengths of the nodes");
  auto *spans = take<pixgraph::ColumnSpan>(buffers, n, "spans of the columns");
  auto *parent = take<std::uint32_t>(buffers, n, "trees of the components");
  auto *attach = take<pixgraph::Attachment>(buffers, n, "strongest neighbours of the nodes");
  auto *firstPart = take<std::uint64_t>(buffers, m + 1, "first part of every block");
  // From the host's 1-based blocks to 0-based ones: block 3 is stored as 2.
  for (std::size_t i = 0; i < n; ++i) blockOf[i] = static_cast<std::uint32_t>(b[i]) - 1;

  const pixgraph::SparseColumns<mwIndex> matrix{n, mxGetPr(L), mxGetIr(L), mxGetJc(L)};
  const pixgraph::NodeGroups groups{n, m, blockOf, starts, members, work};
  // Has to run before the steps below: linkStrengths looks up each block's smallest and largest
  // node through starts and members, and the cut into parts reads work.
  pixgraph::groupNodes(matrix, groups);
  const auto &grain = pixgraph::parallel::kStreamingGrain;
  pixgraph::HostThreads host;
  // Two separate cuts: ranges of columns for the strengths, ranges of whole blocks for joining and
  // numbering.
  const pixgraph::parallel::Blocks columns =
      pixgraph::parallel::blocksByEntries(matrix.Jc, n, grain);
  const pixgraph::parallel::Blocks parts = pixgraph::parallel::blocksByEntries(work, m, grain);
  // Finished for all columns before any link is judged, since the test needs the final strengths
  // of both ends.
  const pixgraph::LinkStrength *strength = pixgraph::linkStrengths(
      matrix, groups, columns, pixgraph::callThreads(columns.work, columns.count, grain, host),
      strengthRoom, spans);
  const int threads = pixgraph::callThreads(parts.work, parts.count, grain, host);
  firstPart[0] = 0;
  // With theta 0.5 and strengths 4 and 10, a link of value 4 is not strong, as it needs 5. The
  // counts land one place on, so firstPart[c + 1] holds the count of block c.
  pixgraph::joinStrongLinks(matrix, groups, parts, threads, theta, strength, spans, parent,
                            attach, firstPart + 1);
  // Counts 2, 0, 3 turn firstPart from 0, 2, 0, 3 into 0, 2, 2, 5: the last block numbers its
  // components 3 to 5, and firstPart[m] is the total.
  for (std::size_t c = 0; c < m; ++c) firstPart[c + 1] += firstPart[c];

  mxArray *part = makeColumn(n, buffers, nullptr, "output part (output 1)");
  // Its length is known only now; part is passed along so that a failure here destroys it too.
  mxArray *origin =
      nlhs > 1 ? makeColumn(firstPart[m], buffers, part, "output origin (output 2)") : nullptr;
  // Uses the same parts as the joining, so each block's trees are again touched by one thread
  // while root shortens their paths.
  pixgraph::numberParts(groups, parts, threads, parent, firstPart, mxGetPr(part),
                        origin != nullptr ? mxGetPr(origin) : nullptr);
  buffers.release();
  // Set even when nlhs is 0, where the host takes the first output as ans.
  plhs[0] = part;
  if (origin != nullptr) plhs[1] = origin;
}
