// Mode "hist": the weight of a pair of nodes joins the squared distance of
// their histograms (option "F", bin b of node i at F[i + b n]) with the
// contour between their pixels map[i] in the magnitude image "hist",
// normalised by the magnitudes at the two end pixels.
#ifndef PIXGRAPH_AFFINITY_HIST_H
#define PIXGRAPH_AFFINITY_HIST_H

#include "affinity/Affinity.h"
#include "affinity/mode_fields.h"

class Affinity_hist final : public Affinity, private HistogramFields {
 public:
  Affinity_hist(const std::int32_t *rowIndices, const std::int32_t *columnStarts, int nodeCount,
                const mxArray *options);
  ~Affinity_hist() override;

  void readOptions() override;
  auto weighing() const {
    return [f = static_cast<const HistogramFields &>(*this), n = nodeCount](int i, int j) {
      // Every node has a pixel of "hist", so rows > 0 here.
      const int b = f.map[j], colB = b / f.rows, rowB = b % f.rows;
      if (i == j) return 1.0;
      const double d2 = squaredDistance(i, j, f.features, n, f.binCount);
      return f.histogramWeightAt(i, b, colB, rowB, d2);
    };
  }
  double weight(int i, int j) override { return weighing()(i, j); }

 private:
  HostInt32Buffer mapBlock;  // what map points into
};

#endif
