// Kernels whose results must be the same bits in two forms (one vector and a
// block of vectors) must not have a multiplication and an addition fused
// into one rounding in one form and not in the other. Every build passes
// -ffp-contract=off to GCC and clang; clang also takes the setting inside a
// function, where PIXGRAPH_NO_FP_CONTRACT stands first, so that a build with
// flags of its own still keeps the two forms alike.
#ifndef PIXGRAPH_SPARSE_KERNELS_NO_CONTRACTION_H
#define PIXGRAPH_SPARSE_KERNELS_NO_CONTRACTION_H

#if defined(__clang__)
#define PIXGRAPH_NO_FP_CONTRACT _Pragma("clang fp contract(off)")
#else
#define PIXGRAPH_NO_FP_CONTRACT
#endif

#endif
