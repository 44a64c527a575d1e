// Base class of the affinity modes: it owns the sparse output and the loop
// that fills the pattern; each mode supplies readOptions() and weight(i, j).
#ifndef PIXGRAPH_AFFINITY_H
#define PIXGRAPH_AFFINITY_H

#include <cstdint>

#include "mex.h"
#include "parallel/parallel.h"

class Affinity {
 public:
  // Creates the n x n real sparse output with nzmax = columnStarts[n]. The
  // pattern must have been checked (checkPattern) when n >= 0; n < 0 ends the
  // call in the output creation.
  Affinity(const std::int32_t *rowIndices, const std::int32_t *columnStarts, int nodeCount,
           const mxArray *options);
  // Destroys the output unless compute() has handed it out: a call that ends
  // in an error after the output was created leaves nothing behind.
  virtual ~Affinity();
  Affinity(const Affinity &) = delete;
  Affinity &operator=(const Affinity &) = delete;

  virtual void readOptions();
  virtual double weight(int i, int j);

  // Fills the output with weight(i, j) for every entry of the pattern, in
  // storage order, and hands it over to the caller. A large pattern is
  // filled by several threads, each a block of columns; every weight depends
  // on its entry alone, so the result is the same.
  mxArray *compute();

 protected:
  // Called by the constructor of a final mode class: the fill loop then runs
  // on Mode::weighing(), a copy of what Mode::weight reads with the same
  // computation, inlined into the loop and held in registers, rather than
  // calling weight() through the virtual slot once per entry. Each mode's
  // weight(i, j) is weighing()(i, j), so the two cannot part.
  template <class Mode>
  void fillWith() {
    fill = &fillPattern<Mode>;
  }

  // The weight through the virtual slot: what the fill loop uses for a class
  // that has not called fillWith.
  auto weighing() {
    return [this](int i, int j) { return weight(i, j); };
  }

  // Ends the call with the error id and text after destroying the output; a
  // mode frees its own buffers first, so a refused call leaves nothing.
  void refuse(const char *id, const char *text);

  mxArray *output;
  const mxArray *options;
  double *outPr;
  mwIndex *outIr;
  mwIndex *outJc;
  const std::int32_t *rowIndices;
  const std::int32_t *columnStarts;
  int nodeCount;

 private:
  template <class Mode>
  static void fillPattern(Affinity &self, const pixgraph::parallel::Blocks &blocks, int threads);

  void (*fill)(Affinity &, const pixgraph::parallel::Blocks &, int);
};

// One pass over the pattern, column by column; entries before columnStarts[0]
// are skipped and the output starts at entry 0, so column j's entries go to
// columnStarts[j] - columnStarts[0] on. Each block of columns takes a local
// copy of the mode's parameters, which no store and no library call (exp may
// set errno) can be taken to change, so what depends only on the column is
// worked out once per column. The weighing reads the mode and writes nothing
// but the block's own entries.
template <class Mode>
void Affinity::fillPattern(Affinity &self, const pixgraph::parallel::Blocks &blocks, int threads) {
  const auto weighing = static_cast<Mode &>(self).weighing();
  const std::int32_t *rows = self.rowIndices;
  const std::int32_t *starts = self.columnStarts;
  double *pr = self.outPr;
  mwIndex *ir = self.outIr;
  mwIndex *jc = self.outJc;
  const int n = self.nodeCount;
  pixgraph::parallel::runBlocks(blocks.count, threads, [&](int b) {
    const auto weigh = weighing;
    const int first = static_cast<int>(blocks.bounds[b]);
    const int last = static_cast<int>(blocks.bounds[b + 1]);
    mwIndex k = static_cast<mwIndex>(starts[first] - starts[0]);
    for (int j = first; j < last; ++j) {
      jc[j] = k;
      const std::int32_t end = starts[j + 1];
      for (std::int32_t p = starts[j]; p < end; ++p) {
        const std::int32_t i = rows[p];
        ir[k] = i;
        pr[k] = weigh(i, j);
        ++k;
      }
    }
  });
  jc[n] = static_cast<mwIndex>(starts[n] - starts[0]);
}

// Ends the call with a clear error unless rowIndices and columnStarts form a
// pattern that a host accepts as a sparse n x n matrix: int32 or uint32
// arrays, column starts non-decreasing from a first element of 0 or more and
// ending within rowIndices, every row in 0..n-1 and rows strictly ascending
// within a column. Nothing outside the arrays is read.
void checkPattern(const mxArray *rowIndexArray, const mxArray *columnStartArray, int nodeCount);

#endif
