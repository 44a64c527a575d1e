// Mode "hist": histogram affinity with the contour term; every node is a
// position of the histogram planes, and "map" gives its pixel.
#include "affinity/Affinity_hist.h"

Affinity_hist::Affinity_hist(const std::int32_t *rowIndices_, const std::int32_t *columnStarts_,
                             int nodeCount_, const mxArray *options_)
    : Affinity(rowIndices_, columnStarts_, nodeCount_, options_) {
  fillWith<Affinity_hist>();
  readOptions();
}

Affinity_hist::~Affinity_hist() = default;

void Affinity_hist::readOptions() {
  readHistogramOptions(options, mapBlock);
  OptionBounds bounds;
  checkHistogramFields(bounds, nodeCount, nodeCount);
  if (bounds.failed()) {
    mapBlock.release();
    refuse(bounds.id(), bounds.text());
  } else {
    classifyMagnitudes();
  }
}
