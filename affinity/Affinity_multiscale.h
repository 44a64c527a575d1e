// Mode "multiscale": nodes placed at pixels by option "location", weighed by
// both cues at those pixels, the contour over "emag" and "ephase" and the
// feature distance over "F", mixed as sqrt(wF wIC) + 0.1 wIC.
#ifndef PIXGRAPH_AFFINITY_MULTISCALE_H
#define PIXGRAPH_AFFINITY_MULTISCALE_H

#include "affinity/Affinity.h"
#include "affinity/mode_fields.h"

class Affinity_multiscale final : public Affinity, private MultiscaleFields {
 public:
  Affinity_multiscale(const std::int32_t *rowIndices, const std::int32_t *columnStarts,
                      int nodeCount, const mxArray *options);
  ~Affinity_multiscale() override;

  void readOptions() override;
  auto weighing() const {
    return [f = static_cast<const MultiscaleFields &>(*this)](int i, int j) {
      // Every location is a pixel of the image, so rows > 0 here.
      const int b = f.location[j], colB = b / f.rows, rowB = b % f.rows;
      if (i == j) return 1.0;
      const int a = f.location[i];
      return mixedWeight(f.featureWeightAt(a, b), f.contourWeightAt(a, colB, rowB));
    };
  }
  double weight(int i, int j) override { return weighing()(i, j); }

 private:
  HostInt32Buffer locationBlock;  // what location points into
};

#endif
