%LOWER_SYM_PRODUCT  Product of a symmetric sparse matrix, stored as its lower triangle, with a vector.
%   Y = LOWER_SYM_PRODUCT(X, L) returns W*X for the symmetric matrix W whose
%   lower triangle, diagonal included, is the sparse matrix L (as
%   PIXEL_PAIR_WEIGHTS returns it), without forming the upper half: every
%   entry below the diagonal is used for both (i, j) and (j, i), the diagonal
%   once. This is the product an eigensolver such as EIGS calls over and over.
%
%   X  full double vector of at least n values, n = rows(L); any shape, read
%      as X(:); values beyond the n-th are ignored, imaginary parts too.
%   L  sparse double n x n, the lower triangle tril(W); entries above the
%      diagonal are not meant to be there (they are applied both ways).
%
%   Y  full double n x 1, W*X.
%
%   Errors: lower_sym_product:nargin for fewer than two inputs; an illegal-call
%   message naming the host call, "operators/lower_sym_product.cpp" and the
%   line, "... input array is not a double (input #1)" for an X or L that is
%   not double, "... Invalid non-sparse input (input #1)" for a full L;
%   lower_sym_product:input for a sparse X; lower_sym_product:size for an X
%   shorter than n or an L with more rows than columns;
%   lower_sym_product:outOfMemory.
%
%   Example:
%     >> W = sparse([2 1 0; 1 3 4; 0 4 5]);
%     >> y = lower_sym_product([1; 1; 1], tril(W))    % as W*[1; 1; 1]
%     y =
%        3
%        8
%        9
%
%
%   See also PROJECTED_SYM_PRODUCT, SYM_ROW_SUMS, DIAG_SCALE_SPARSE,
%   PIXEL_PAIR_WEIGHTS, EIGS.
