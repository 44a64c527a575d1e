%SYM_ROW_SUMS  Row sums (degrees) of a symmetric sparse matrix stored as its lower triangle.
%   D = SYM_ROW_SUMS(L) for a sparse L returns the row sums of the symmetric
%   matrix W whose lower triangle is L, without forming the upper half: D(i)
%   adds W(i, i) once and every off-diagonal entry of row i, whichever
%   triangle holds it. Entries above the diagonal are skipped, so the whole
%   symmetric matrix and its lower triangle give the same D.
%   D = SYM_ROW_SUMS(F) for a full array F returns sum(F, 2), computed by the
%   host's own sum (no symmetry assumed), in whatever class sum gives.
%
%   L  sparse double n x n (only its real part is read); or any full array.
%
%   D  full double n x 1 for a sparse input; sum(F, 2) for a full one.
%
%   Errors: sym_row_sums:nargin without an input; an illegal-call message
%   naming "operators/sym_row_sums.cpp", "... input array is not a double
%   (input #1)", for a sparse logical input; sym_row_sums:size for a sparse
%   input with more rows than columns; whatever sum raises for a full input;
%   sym_row_sums:outOfMemory.
%
%   Example:
%     >> W = sparse([2 1 0; 1 3 4; 0 4 5]);
%     >> d = sym_row_sums(tril(W))       % as full(sum(W, 2))
%     d =
%        3
%        8
%        9
%
%
%   See also DIAG_SCALE_SPARSE, LOWER_SYM_PRODUCT, PIXEL_PAIR_WEIGHTS, SUM.
