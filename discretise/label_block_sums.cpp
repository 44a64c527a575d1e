// Gateway of label_block_sums: S = label_block_sums(labels, X) sums the rows
// of the M x N real double matrix X by their int32 labels 1 to N into the
// N x N matrix S, S(l, j) = sum of X(k, j) over the rows k labelled l.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "discretise/label_block_sums_kernel.h"
#include "mex.h"
#include "mex_util/inputs.h"
#include "mex_util/thread_count.h"

// Checks the labels and X, then allocates the square result and hands the summing to the kernel in
// blocks that threads can share. The checks run in order of dependence: class and storage first,
// then the sizes M and N, then the label count, and the label values last, since reading them
// relies on all the others. A failed check raises a host error that ends the call, so no output
// exists yet when bad input is refused.
extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 2, "label_block_sums:nargin",
                          "label_block_sums needs two inputs, the labels and the matrix X");
  const mxArray *labelArray = prhs[0];
  const mxArray *X = prhs[1];
  if (labelArray == nullptr || mxGetClassID(labelArray) != mxINT32_CLASS) {
    mexErrMsgIdAndTxt("label_block_sums:labels",
                      "The labels (input 1) must be an int32 array, one label from 1 to N per "
                      "row of X; convert them with int32().");
  }
  pixgraph::requireFullDouble(X, "label_block_sums:input", "X (input 2)");
  const std::size_t M = mxGetM(X);
  const std::size_t N = mxGetN(X);
  pixgraph::requireValues(labelArray, M, "label_block_sums:labelCount", "The labels (input 1)",
                          "one for each row of X (input 2)");
  const auto maxElements = static_cast<std::size_t>(std::numeric_limits<mwSize>::max());
  // Dividing avoids forming N * N, which could itself wrap. With a 32-bit unsigned mwSize, N =
  // 65535 passes (4294967295 / 65535 = 65537) and N = 65536 is refused (the quotient is 65535). N
  // > 0 guards the division.
  if (N > 0 && N > maxElements / N) {
    mexErrMsgIdAndTxt("label_block_sums:tooLarge",
                      "X (input 2) has %llu columns, so the %llu x %llu result would have more "
                      "elements than the host's sizes allow.",
                      static_cast<unsigned long long>(N), static_cast<unsigned long long>(N),
                      static_cast<unsigned long long>(N));
  }
  const auto *labels = static_cast<const std::int32_t *>(mxGetData(labelArray));
  const std::size_t bad = pixgraph::firstLabelOutside<std::size_t>(labels, M, N);
  // An index equal to M means that every label passed; a smaller one is 0-based, hence bad + 1 in
  // the message.
  if (bad < M) {
    mexErrMsgIdAndTxt("label_block_sums:labelRange",
                      "Label %llu (input 1) is %d; labels must lie in 1 to %llu, the number of "
                      "columns of X.",
                      static_cast<unsigned long long>(bad + 1), static_cast<int>(labels[bad]),
                      static_cast<unsigned long long>(N));
  }

  mxArray *S = mxCreateDoubleMatrix(static_cast<mwSize>(N), static_cast<mwSize>(N), mxREAL);
  if (S == nullptr) {
    mexErrMsgIdAndTxt("label_block_sums:outOfMemory",
                      "Not enough memory for the %llu x %llu result.",
                      static_cast<unsigned long long>(N), static_cast<unsigned long long>(N));
  }
  plhs[0] = S;
  double *sums = mxGetPr(S);
  // A label that no row carries has an empty sum, so its row of S must read 0.
  std::fill(sums, sums + N * N, 0.0);
  const pixgraph::parallel::Blocks blocks = pixgraph::labelBlockSumBlocks(M, N);
  const int threads =
      pixgraph::callThreads(blocks.work, blocks.count, pixgraph::parallel::kStreamingGrain);
  pixgraph::labelBlockSums<std::size_t>(blocks, threads, labels, mxGetPr(X), M, N, sums);
}
