// Mode "F": feature-distance affinity. The caller scales the features, so the
// weight has no scale factor, and the diagonal is exp(0) = 1 without a case.
#include "affinity/Affinity_F.h"

#include <cmath>
#include <limits>

#include "affinity/affinity_helpers.h"
#include "mex_util/checked.h"

Affinity_F::Affinity_F(const std::int32_t *rowIndices_, const std::int32_t *columnStarts_,
                       int nodeCount_, const mxArray *options_)
    : Affinity(rowIndices_, columnStarts_, nodeCount_, options_),
      featureCount(0),
      features(nullptr) {
  fillWith<Affinity_F>();
  readOptions();
}

Affinity_F::~Affinity_F() = default;

void Affinity_F::readOptions() {
  const mxArray *F = mxGetFieldChecked(options, 0, "F");
  features = mxGetPrChecked(F);
  // A sparse array stores fewer values than its element count.
  if (mxIsSparseChecked(F))
    mexErrMsgIdAndTxt("pixel_pair_weights:sparseFeatures",
                      "Option \"F\" must be a full double matrix, not a sparse one.");
  const std::size_t elements = mxGetNumberOfElementsChecked(F);
  // With no nodes there is nothing to divide by and nothing to weigh.
  if (nodeCount <= 0) return;
  const std::size_t count = elements / static_cast<std::size_t>(nodeCount);
  if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    mexErrMsgIdAndTxt("pixel_pair_weights:tooLarge",
                      "Option \"F\" has more than 2^31-1 features per node.");
  featureCount = static_cast<int>(count);
}
