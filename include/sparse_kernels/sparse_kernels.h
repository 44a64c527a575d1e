// The sparse kernel library in one include: products of compressed-column
// and compressed-row matrices with dense vectors and matrices, symmetric
// products from one stored triangle (also cut into blocks that threads
// share), and triangular solves. Every member works on raw arrays of any
// index type and never calls the host, allocates a buffer or reports; sizes
// are the index type of the arrays.
//
// A kernel's name is view_operation_form_type, with an optional suffix, as
// in CSRsymm_VecMult_CAB_double_tril:
//   view       CSC      the host's compressed columns as they stand: entries
//                       Jc[c] .. Jc[c+1]-1 are column c, Ir holds their rows
//              CSR      the same arrays read as compressed rows (Jc row starts,
//                       Ir columns), so the host's m x n matrix is read as its
//                       n x m transpose
//              CSRsymm  CSR of a symmetric matrix of which one triangle is
//                       stored: an entry off the diagonal stands for itself
//                       and its mirror
//   operation  VecMult       times a dense vector
//              CmplxVecMult  a complex matrix times a complex vector, real and
//                            imaginary parts in arrays of their own, no
//                            conjugation
//              MatMult       times a dense column-major matrix
//              VecTriangSlvLD, VecTriangSlvUD
//                            the solve with a triangular matrix for a vector:
//                            L lower or U upper triangular, with its Diagonal
//                            stored
//   form       CAB    C = A*B, writing C whole (cleared first where entries add)
//              CaABC  C = a*A*B + C, adding to what C holds
//              where A is the sparse matrix (the solves: its inverse), B the
//              dense input, C the output and a a scalar
//   type       double: the values are doubles
//              single: the dense vector or matrix with as many rows as
//                       the host's matrix (the input of CSR, the output of
//                       CSC, both of CSRsymm) holds floats, the matrix's
//                       values and the rest doubles; every product and sum
//                       is made in double, a float read as the double it
//                       equals and a value rounded to float where it is
//                       stored
//   suffix     _tril    the lower triangle is stored, the diagonal the first
//                       entry of its column, and only that entry is tested
//              _bis     the same result with the loops in the other order
//              _blocks  cut into fixed blocks of columns that threads share
//                       (symmetric_blocks.h), the same bits for every count
#ifndef PIXGRAPH_SPARSE_KERNELS_SPARSE_KERNELS_H
#define PIXGRAPH_SPARSE_KERNELS_SPARSE_KERNELS_H

#include "sparse_kernels/csc_products.h"
#include "sparse_kernels/csr_products.h"
#include "sparse_kernels/symmetric_blocks.h"
#include "sparse_kernels/symmetric_products.h"
#include "sparse_kernels/triangular_solves.h"

#endif
