// Mode "IC": intervening-contour affinity. The caller scales "emag", so the
// weight has no scale factor; the walk runs from the column node to the row
// node of each entry.
#include "affinity/Affinity_IC.h"

Affinity_IC::Affinity_IC(const std::int32_t *rowIndices_, const std::int32_t *columnStarts_,
                         int nodeCount_, const mxArray *options_)
    : Affinity(rowIndices_, columnStarts_, nodeCount_, options_) {
  fillWith<Affinity_IC>();
  readOptions();
}

Affinity_IC::~Affinity_IC() = default;

void Affinity_IC::readOptions() {
  readContourOptions(options);
  OptionBounds bounds;
  checkContourImages(bounds);
  bounds.nodesArePixels(nodeCount, "emag", rows, cols);
  if (bounds.failed())
    refuse(bounds.id(), bounds.text());
  else
    classifyMagnitudes();
}
