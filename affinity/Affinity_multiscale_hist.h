// Mode "multiscale_hist": the weight of mode "hist" for nodes that need not
// be pixels: option "location" places each node's histogram in a plane of
// "F", while "map" still gives its pixel in the "hist" image.
#ifndef PIXGRAPH_AFFINITY_MULTISCALE_HIST_H
#define PIXGRAPH_AFFINITY_MULTISCALE_HIST_H

#include "affinity/Affinity.h"
#include "affinity/mode_fields.h"

class Affinity_multiscale_hist final : public Affinity, private HistogramFields {
 public:
  Affinity_multiscale_hist(const std::int32_t *rowIndices, const std::int32_t *columnStarts,
                           int nodeCount, const mxArray *options);
  ~Affinity_multiscale_hist() override;

  void readOptions() override;
  auto weighing() const {
    return [f = static_cast<const HistogramFields &>(*this), location = location,
            planeSize = planeSize](int i, int j) {
      // Every node has a pixel of "hist", so rows > 0 here.
      const int b = f.map[j], colB = b / f.rows, rowB = b % f.rows;
      if (i == j) return 1.0;
      const double d2 =
          squaredDistance(location[i], location[j], f.features, planeSize, f.binCount);
      return f.histogramWeightAt(i, b, colB, rowB, d2);
    };
  }
  double weight(int i, int j) override { return weighing()(i, j); }

 private:
  const std::int32_t *location = nullptr;  // 0-based, n elements
  int planeSize = 0;                       // the stride of "F": the elements of "map"
  HostInt32Buffer locationBlock;           // what location points into
  HostInt32Buffer mapBlock;                // what map points into
};

#endif
