// Gateway of pixel_pair_weights: W = pixel_pair_weights(rowIndices,
// columnStarts, options). Reads the pattern, picks the mode named by
// options.mode, lets the mode object fill the pattern and hands back W.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "affinity/Affinity.h"
#include "affinity/Affinity_F.h"
#include "affinity/Affinity_IC.h"
#include "affinity/Affinity_hist.h"
#include "affinity/Affinity_multiscale.h"
#include "affinity/Affinity_multiscale_hist.h"
#include "affinity/Affinity_multiscale_option.h"
#include "mex_util/checked.h"
#include "mex_util/inputs.h"

namespace {

using ModeFactory = Affinity *(*)(const std::int32_t *, const std::int32_t *, int, const mxArray *);

template <class Mode>
Affinity *makeMode(const std::int32_t *rows, const std::int32_t *starts, int n,
                   const mxArray *options) {
  // nothrow: a failed allocation must become a host error, not an exception.
  return new (std::nothrow) Mode(rows, starts, n, options);
}

struct ModeEntry {
  const char *name;
  ModeFactory make;
};

// Compared in this order, exactly and case-sensitively.
const ModeEntry modes[] = {
    {"IC", &makeMode<Affinity_IC>},
    {"F", &makeMode<Affinity_F>},
    {"hist", &makeMode<Affinity_hist>},
    {"multiscale", &makeMode<Affinity_multiscale>},
    {"multiscale_option", &makeMode<Affinity_multiscale_option>},
    {"multiscale_hist", &makeMode<Affinity_multiscale_hist>},
};

ModeFactory findMode(const char *text) {
  for (const ModeEntry &entry : modes)
    if (std::strcmp(text, entry.name) == 0) return entry.make;
  return nullptr;
}

void run(int nrhs, mxArray *plhs[], const mxArray *prhs[]) {
  pixgraph::requireInputs(nrhs, 3, "pixel_pair_weights:nargin",
                          "Three inputs required: rowIndices, columnStarts and options");
  const auto *rowIndices = static_cast<const std::int32_t *>(mxGetDataChecked(prhs[0]));
  const auto *columnStarts = static_cast<const std::int32_t *>(mxGetDataChecked(prhs[1]));
  const std::size_t startCount = mxGetNumberOfElementsChecked(prhs[1]);
  if (startCount > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    mexErrMsgIdAndTxt("pixel_pair_weights:tooLarge",
                      "columnStarts has more than 2^31-1 elements; node counts are 32-bit.");
  const int n = static_cast<int>(startCount) - 1;

  HostText modeText(mxArrayToStringChecked(mxGetFieldChecked(prhs[2], 0, "mode")));
  const ModeFactory make = findMode(modeText.get());
  modeText.release();
  if (make == nullptr) mexErrMsgTxtChecked("wrong input");

  if (n >= 0) checkPattern(prhs[0], prhs[1], n);
  std::unique_ptr<Affinity> affinity(make(rowIndices, columnStarts, n, prhs[2]));
  if (!affinity)
    mexErrMsgIdAndTxt("pixel_pair_weights:outOfMemory", "Not enough memory for the affinity mode.");
  plhs[0] = affinity->compute();
}

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  // Only the standard library's own failures are caught: the host's error
  // exit may itself be an exception and must pass through untouched.
  try {
    run(nrhs, plhs, prhs);
  } catch (const std::bad_alloc &) {
    mexErrMsgIdAndTxt("pixel_pair_weights:outOfMemory", "Not enough memory.");
  } catch (const std::length_error &) {
    mexErrMsgIdAndTxt("pixel_pair_weights:outOfMemory", "Not enough memory.");
  }
}
