%COARSE_RESTRICTION  Restriction of a symmetric sparse matrix to blocks of nodes, on all cores.
%   C = COARSE_RESTRICTION(L, BLOCK, WEIGHT, M) returns the lower triangle
%   of P'*S*P, where S = L + L' - diag(diag(L)) is the symmetric matrix
%   whose entries L stores (the lower triangle of S, as LOWER_SYM_PRODUCT
%   and SYM_ROW_SUMS read it; an entry above the diagonal counts as itself
%   and its mirror alike) and P the n x M aggregation whose row i holds
%   WEIGHT(i) in column BLOCK(i) (P = sparse(1:n, BLOCK, WEIGHT, n, M)).
%   It is the Galerkin restriction of S to the vectors constant on every
%   block: C(a, c) is the sum of WEIGHT(i)*S(i, j)*WEIGHT(j) over the nodes
%   i of block a and j of block c, and C is what LOWER_SYM_PRODUCT takes.
%   Each sum is taken in an order fixed by L and BLOCK alone, so C has the
%   same bits whatever the number of threads (OMP_NUM_THREADS, or
%   maxNumCompThreads in MATLAB). Entries whose sum is exactly 0 are left
%   out.
%
%   L       real sparse double n x n matrix.
%   BLOCK   full real double, n values: the block (1 to M) of every node.
%   WEIGHT  full real double, n values: P's entry in that column.
%   M       the number of blocks, a whole number (blocks no node is in
%           give empty rows and columns).
%
%   C       sparse double M x M, lower triangular. Within a few rounding
%           errors of tril(P' * (L + L' - diag(diag(L))) * P).
%
%   Errors: coarse_restriction:nargin unless there are four inputs;
%   coarse_restriction:input for an input of the wrong class (L not a real
%   sparse double matrix, BLOCK, WEIGHT or M not full real double);
%   coarse_restriction:size when L is not square or BLOCK or WEIGHT do not
%   hold a value for every row of L; coarse_restriction:blocks when M is
%   not one whole number from 0 to 4294967294; coarse_restriction:nodes for
%   a BLOCK value that is not a whole number from 1 to M;
%   coarse_restriction:tooLarge for an L of more than 4294967294 rows;
%   coarse_restriction:outOfMemory.
%
%   Example:
%     >> L = sparse([2 0 0; 1 2 0; 0 1 2]);
%     >> C = full(coarse_restriction(L, [1 1 2], [1 1 1], 2))
%     C =
%
%        6   0
%        1   2
%
%     >> L = tril(sprandsym(50, 0.2));  block = ceil((1:50)' / 5);  w = rand(50, 1);
%     >> P = sparse(1:50, block, w, 50, 10);
%     >> want = tril(P' * (L + L' - diag(diag(L))) * P);
%     >> disp(norm(full(coarse_restriction(L, block, w, 10) - want)) < 1e-12)
%     1
%
%
%   See also COARSE_CORRECTION, LOWER_SYM_PRODUCT, SYM_ROW_SUMS.
