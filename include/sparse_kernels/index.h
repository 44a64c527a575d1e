// The size parameter of the sparse kernels: the index type of the arrays,
// taken from the pointer arguments alone, so a size given as another integer
// type converts instead of making the call ambiguous.
#ifndef PIXGRAPH_SPARSE_KERNELS_INDEX_H
#define PIXGRAPH_SPARSE_KERNELS_INDEX_H

namespace pixgraph {
namespace sparse_detail {

template <class T>
struct NonDeduced {
  using type = T;
};

}  // namespace sparse_detail

// A size of the matrix whose row indices and column starts are Index arrays.
template <class Index>
using SizeOf = typename sparse_detail::NonDeduced<Index>::type;

}  // namespace pixgraph

#endif
