// Mode "multiscale": both cues at the nodes' locations. "F" is read at the
// pixels of "emag", so the two share rows and columns.
#include "affinity/Affinity_multiscale.h"

#include "mex_util/options.h"

Affinity_multiscale::Affinity_multiscale(const std::int32_t *rowIndices_,
                                         const std::int32_t *columnStarts_, int nodeCount_,
                                         const mxArray *options_)
    : Affinity(rowIndices_, columnStarts_, nodeCount_, options_) {
  fillWith<Affinity_multiscale>();
  readOptions();
}

Affinity_multiscale::~Affinity_multiscale() = default;

void Affinity_multiscale::readOptions() {
  readContourOptions(options);
  planeSize = pixelCount(rows, cols);
  readFeatures(options);
  featureCount = getThirdDim(featureArray);
  readLocation(options, nodeCount, locationBlock);

  OptionBounds bounds;
  checkContourImages(bounds);
  bounds.full(featureArray, "F");
  bounds.sameRowsAndColumns(featureArray, "F", "emag", rows, cols);
  bounds.holdsPlanes(featureArray, "F", featureCount, planeSize);
  checkLocations(bounds, nodeCount, "pixel indices of \"emag\" and \"F\"");
  if (bounds.failed()) {
    locationBlock.release();
    refuse(bounds.id(), bounds.text());
  } else {
    classifyMagnitudes();
  }
}
