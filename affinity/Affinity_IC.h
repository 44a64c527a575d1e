// Mode "IC": the weight of a pair of pixels is exp(-c^2), c being the
// strongest edge that the straight segment between them crosses (options
// "emag", "ephase", "isPhase"). Nodes are the pixels of the edge image.
#ifndef PIXGRAPH_AFFINITY_IC_H
#define PIXGRAPH_AFFINITY_IC_H

#include "affinity/Affinity.h"
#include "affinity/mode_fields.h"

class Affinity_IC final : public Affinity, private ContourFields {
 public:
  Affinity_IC(const std::int32_t *rowIndices, const std::int32_t *columnStarts, int nodeCount,
              const mxArray *options);
  ~Affinity_IC() override;

  void readOptions() override;
  // Node i is pixel i of the edge image. The image has a pixel whenever there
  // is a node, so j can be split before the diagonal is set apart.
  auto weighing() const {
    return [f = static_cast<const ContourFields &>(*this)](int i, int j) {
      const int colJ = j / f.rows, rowJ = j % f.rows;
      return i == j ? 1.0 : f.contourWeightAt(i, colJ, rowJ);
    };
  }
  double weight(int i, int j) override { return weighing()(i, j); }
};

#endif
