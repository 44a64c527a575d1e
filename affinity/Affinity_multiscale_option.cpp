// Mode "multiscale_option": the sub-mode text is matched exactly and
// case-sensitively; only the fields its cue needs are read, so with "F"
// there need be no "emag", and with "hist" only "location" is read.
#include "affinity/Affinity_multiscale_option.h"

#include "mex_util/options.h"

namespace {

// Compared in this order; the index is the sub-mode.
const char *const subModes[] = {"F", "IC", "mixed", "hist"};

}  // namespace

Affinity_multiscale_option::Affinity_multiscale_option(const std::int32_t *rowIndices_,
                                                       const std::int32_t *columnStarts_,
                                                       int nodeCount_, const mxArray *options_)
    : Affinity(rowIndices_, columnStarts_, nodeCount_, options_) {
  fillWith<Affinity_multiscale_option>();
  readOptions();
}

Affinity_multiscale_option::~Affinity_multiscale_option() = default;

void Affinity_multiscale_option::readOptions() {
  getStringField(options, 0, "mode2", mode2Text);
  subMode = -1;
  for (int k = 0; k < 4 && subMode < 0; ++k)
    if (mode2Text == subModes[k]) subMode = k;
  if (subMode < 0) mexUtilFail();

  const bool contour = subMode == 1 || subMode == 2;
  const bool feature = subMode == 0 || subMode == 2;
  if (contour) {
    readContourOptions(options);
    planeSize = pixelCount(rows, cols);
  }
  int emagRows = rows, emagCols = cols;
  if (feature) {
    readFeatures(options);
    getDims3(featureArray, rows, cols, featureCount);
    planeSize = pixelCount(rows, cols);
  }
  readLocation(options, nodeCount, locationBlock);

  OptionBounds bounds;
  if (feature) {
    bounds.full(featureArray, "F");
    bounds.planeFits("F", rows, cols);
    bounds.holdsPlanes(featureArray, "F", featureCount, planeSize);
  }
  // In "mixed" the size of "F" has replaced that of "emag", so the two must
  // agree; checked first, the contour checks below then see the size of "emag".
  if (contour && feature) bounds.sameRowsAndColumns(featureArray, "F", "emag", emagRows, emagCols);
  if (contour) checkContourImages(bounds);
  checkLocations(bounds, nodeCount,
                 contour && feature ? "pixel indices of \"emag\" and \"F\""
                 : contour          ? "pixel indices of \"emag\""
                 : feature          ? "pixel indices of \"F\""
                                    : nullptr);
  if (bounds.failed()) {
    locationBlock.release();
    refuse(bounds.id(), bounds.text());
  } else if (contour) {
    classifyMagnitudes();
  }
}
