// Base class of the affinity modes: it owns the sparse output and the loop
// that fills the pattern; each mode supplies readOptions() and weight(i, j).
#ifndef PIXGRAPH_AFFINITY_H
#define PIXGRAPH_AFFINITY_H

#include <cstdint>

#include "mex.h"

class Affinity {
 public:
  // Creates the n x n real sparse output with nzmax = columnStarts[n]. The
  // pattern must have been checked (checkPattern) when n >= 0; n < 0 ends the
  // call in the output creation.
  Affinity(const std::int32_t *rowIndices, const std::int32_t *columnStarts, int nodeCount,
           const mxArray *options);
  virtual ~Affinity();
  Affinity(const Affinity &) = delete;
  Affinity &operator=(const Affinity &) = delete;

  virtual void readOptions();
  virtual double weight(int i, int j);

  // Fills the output with weight(i, j) for every entry of the pattern, in
  // storage order, and returns it.
  mxArray *compute();

 protected:
  mxArray *output;
  const mxArray *options;
  double *outPr;
  mwIndex *outIr;
  mwIndex *outJc;
  const std::int32_t *rowIndices;
  const std::int32_t *columnStarts;
  int nodeCount;
};

// Ends the call with a clear error unless rowIndices and columnStarts form a
// pattern that a host accepts as a sparse n x n matrix: int32 or uint32
// arrays, column starts non-decreasing from a first element of 0 or more and
// ending within rowIndices, every row in 0..n-1 and rows strictly ascending
// within a column. Nothing outside the arrays is read.
void checkPattern(const mxArray *rowIndexArray, const mxArray *columnStartArray, int nodeCount);

#endif
