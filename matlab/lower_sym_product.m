%LOWER_SYM_PRODUCT  Product of a symmetric sparse matrix, stored as its lower triangle, with vectors.
%   Y = LOWER_SYM_PRODUCT(X, L) returns W*X for the symmetric matrix W whose
%   lower triangle, diagonal included, is the sparse matrix L (as
%   PIXEL_PAIR_WEIGHTS returns it), without forming the upper half: every
%   entry below the diagonal is used for both (i, j) and (j, i), the diagonal
%   once. This is the product an eigensolver such as EIGS calls over and over.
%
%   Y = LOWER_SYM_PRODUCT(X, L) with X an n x b matrix, b > 1, is the block
%   form, for a block eigensolver: the n x b W*X, a dozen columns or so in
%   one read of L, column j having the very bits of
%   LOWER_SYM_PRODUCT(X(:, j), L) whatever b and the number of threads.
%
%   X  full double: a vector of at least n values, n = rows(L), of any shape,
%      read as X(:), values beyond the n-th ignored; or, for the block form,
%      an n x b matrix. The block form is taken exactly when X is a matrix
%      (two dimensions) with n rows and more than one column, and n > 1;
%      every other shape is one vector read flat, so an n x b x c array or a
%      matrix of other than n rows gives W*X(1:n) and, for n = 1, a row X
%      gives a 1 x 1 Y. Imaginary parts are ignored.
%   L  sparse double n x n, the lower triangle tril(W); entries above the
%      diagonal are not meant to be there (they are applied both ways).
%
%   Y  full double n x 1, W*X; n x b in the block form.
%
%   The block form stores the columns of X and of the result side by side
%   by rows, so that each entry of L reaches them in one or two cache lines:
%   a work buffer of n*b doubles for X and, for the result, some 2*n doubles
%   a column on a banded L, which takes a dozen columns in one read; where
%   that passes 3*2^20 doubles (24 MB), as far links make it, L is read once
%   for each group of as many columns as fit (a multiple of four), the
%   groups taking turns in the same doubles. A matrix of a
%   few entries a row (at most four, as a lattice's links, with at least as
%   many columns as L is cut into blocks for the threads) and a small one
%   are instead multiplied a column at a time, each column on one thread,
%   with up to some 2*n doubles of buffer for each block of columns that
%   the threads share.
%
%   Errors: lower_sym_product:nargin for fewer than two inputs; an illegal-call
%   message naming the host call, "operators/lower_sym_product.cpp" and the
%   line, "... input array is not a double (input #1)" for an X or L that is
%   not double, "... Invalid non-sparse input (input #1)" for a full L;
%   lower_sym_product:input for a sparse X; lower_sym_product:size for an X
%   of fewer than n values or an L with more rows than columns;
%   lower_sym_product:outOfMemory for the result or the work buffer.
%
%   Example:
%     >> W = sparse([2 1 0; 1 3 4; 0 4 5]);
%     >> y = lower_sym_product([1; 1; 1], tril(W))    % as W*[1; 1; 1]
%     y =
%        3
%        8
%        9
%
%     >> Y = lower_sym_product([1 0; 1 1; 1 0], tril(W))   % two columns at once
%     Y =
%        3   1
%        8   3
%        9   4
%
%
%   See also PROJECTED_SYM_PRODUCT, SYM_ROW_SUMS, DIAG_SCALE_SPARSE,
%   PIXEL_PAIR_WEIGHTS, EIGS.
