// The sparse kernel library in one include: products of compressed-column
// and compressed-row matrices with dense vectors and matrices, symmetric
// products from one stored triangle, and triangular solves. Every member
// works on raw arrays of any index type and never calls the host, allocates
// or reports; sizes are the index type of the arrays.
#ifndef PIXGRAPH_SPARSE_KERNELS_SPARSE_KERNELS_H
#define PIXGRAPH_SPARSE_KERNELS_SPARSE_KERNELS_H

#include "sparse_kernels/csc_products.h"
#include "sparse_kernels/csr_products.h"
#include "sparse_kernels/symmetric_products.h"
#include "sparse_kernels/triangular_solves.h"

#endif
