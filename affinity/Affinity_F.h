// Mode "F": the weight of a pair is exp(-squared distance) of the two nodes'
// feature vectors, the columns of the n x d double matrix in option "F".
#ifndef PIXGRAPH_AFFINITY_F_H
#define PIXGRAPH_AFFINITY_F_H

#include "affinity/Affinity.h"

class Affinity_F : public Affinity {
 public:
  Affinity_F(const std::int32_t *rowIndices, const std::int32_t *columnStarts, int nodeCount,
             const mxArray *options);
  ~Affinity_F() override;

  void readOptions() override;
  double weight(int i, int j) override;

 private:
  int featureCount;
  const double *features;
};

#endif
