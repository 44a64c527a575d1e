// Mode "multiscale_hist": the histogram distance is taken at the nodes'
// locations in the planes of "F", the contour at their pixels map[i].
#include "affinity/Affinity_multiscale_hist.h"

// Gives each node two positions, one in the histogram planes and one in the magnitude image, and
// refuses the call unless the checks on both pass. This all runs during construction, after the
// base has created the output, so compute() finds the fields ready to copy.
Affinity_multiscale_hist::Affinity_multiscale_hist(const std::int32_t *rowIndices_,
                                                   const std::int32_t *columnStarts_,
                                                   int nodeCount_, const mxArray *options_)
    : Affinity(rowIndices_, columnStarts_, nodeCount_, options_) {
  fillWith<Affinity_multiscale_hist>();
  readOptions();
}

Affinity_multiscale_hist::~Affinity_multiscale_hist() = default;

void Affinity_multiscale_hist::readOptions() {
  readHistogramOptions(options, mapBlock);
  const std::size_t locationLength =
      readZeroBasedPrefix(mxGetFieldChecked(options, 0, "location"), nodeCount, locationBlock);
  location = locationBlock.get();
  // The stride between bins, where mode "hist" uses n: if "map" has 6 elements, bin 2 at location
  // 4 is F[4 + 2 * 6] = F[16].
  planeSize = mapLength;  // mapCols * mapRows

  OptionBounds bounds;
  checkHistogramFields(bounds, nodeCount, planeSize);
  bounds.oneForEachNode("location", locationLength, nodeCount);
  bounds.valuesBelow("location", location, nodeCount, planeSize,
                     "histogram positions within a plane of \"F\" (as many as \"map\" has "
                     "elements)");
  if (bounds.failed()) {
    // refuse() does not return, so both buffers must go before it.
    mapBlock.release();
    locationBlock.release();
    refuse(bounds.id(), bounds.text());
  } else {
    classifyMagnitudes();
  }
}
