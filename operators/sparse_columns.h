// A square sparse matrix as the kernels read it: its order n and its arrays
// by columns (Pr the values, Ir their 0-based rows, Jc the n + 1 column
// starts), as the host stores a sparse array.
#ifndef PIXGRAPH_OPERATORS_SPARSE_COLUMNS_H
#define PIXGRAPH_OPERATORS_SPARSE_COLUMNS_H

#include <cstddef>

namespace pixgraph {

template <class Index>
struct SparseColumns {
  std::size_t n = 0;
  const double *Pr = nullptr;
  const Index *Ir = nullptr;
  const Index *Jc = nullptr;
};

}  // namespace pixgraph

#endif
