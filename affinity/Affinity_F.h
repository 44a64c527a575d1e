// Mode "F": the weight of a pair is exp(-squared distance) of the two nodes'
// feature vectors, the columns of the n x d double matrix in option "F".
#ifndef PIXGRAPH_AFFINITY_F_H
#define PIXGRAPH_AFFINITY_F_H

#include <cmath>

#include "affinity/Affinity.h"
#include "affinity/affinity_helpers.h"

class Affinity_F final : public Affinity {
 public:
  Affinity_F(const std::int32_t *rowIndices, const std::int32_t *columnStarts, int nodeCount,
             const mxArray *options);
  ~Affinity_F() override;

  void readOptions() override;
  auto weighing() const {
    return [n = nodeCount, d = featureCount, features = features](int i, int j) {
      return std::exp(-squaredDistance(i, j, features, n, d));
    };
  }
  double weight(int i, int j) override { return weighing()(i, j); }

 private:
  int featureCount;
  const double *features;
};

#endif
