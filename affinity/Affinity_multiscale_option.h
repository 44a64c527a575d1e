// Mode "multiscale_option": the located nodes of mode "multiscale", with the
// text field "mode2" choosing the cue: "F" (features only), "IC" (contour
// only), "mixed" (both, as in "multiscale") or "hist" (no cue yet: 0 off the
// diagonal).
#ifndef PIXGRAPH_AFFINITY_MULTISCALE_OPTION_H
#define PIXGRAPH_AFFINITY_MULTISCALE_OPTION_H

#include <string>

#include "affinity/Affinity.h"
#include "affinity/mode_fields.h"

class Affinity_multiscale_option final : public Affinity, private MultiscaleFields {
 public:
  Affinity_multiscale_option(const std::int32_t *rowIndices, const std::int32_t *columnStarts,
                             int nodeCount, const mxArray *options);
  ~Affinity_multiscale_option() override;

  void readOptions() override;
  auto weighing() const {
    return [f = static_cast<const MultiscaleFields &>(*this), subMode = subMode](int i, int j) {
      if (i == j) return 1.0;
      const int a = f.location[i], b = f.location[j];
      switch (subMode) {
        case 0:
          return f.featureWeightAt(a, b);
        case 1:
          return f.contourWeightAt(a, b / f.rows, b % f.rows);
        case 2:
          return mixedWeight(f.featureWeightAt(a, b), f.contourWeightAt(a, b / f.rows, b % f.rows));
        default:
          return 0.0;  // "hist": no cue is computed yet
      }
    };
  }
  double weight(int i, int j) override { return weighing()(i, j); }

 private:
  std::string mode2Text;
  int subMode = 0;
  HostInt32Buffer locationBlock;  // what location points into
};

#endif
