%ROW_ARGMAX  Column of the largest value in every row.
%   IDX = ROW_ARGMAX(X) returns, for every row i of the M x N real double
%   matrix X, the 1-based column IDX(i) at which the row reaches its
%   maximum, as an M x 1 int32 column vector. In a segmentation it turns a
%   matrix with one column per class (the scores of the eigenvectors) into
%   one class index per row.
%
%   Columns are compared strictly, in ascending order: ties go to the lowest
%   column, and NaN never wins. A row whose first value is NaN gets index 1,
%   since nothing compares greater than NaN (MAX, which skips NaN, differs
%   there). For an array of more than two dimensions the trailing
%   dimensions count as columns. A matrix with no rows gives a 0 x 1 result.
%
%   X    M x N full real double matrix, N >= 1.
%   IDX  M x 1 int32, values 1 to N.
%
%   The result is always set, also when no output is requested.
%
%   Errors: row_argmax:nargin without an input; row_argmax:input when X is
%   not a full real double matrix (single, integer, complex, sparse, char);
%   row_argmax:noColumns when X has no columns; row_argmax:tooLarge for more
%   columns than int32 can number; row_argmax:outOfMemory.
%
%   Example:
%     >> idx = row_argmax([1 3 2; 5 5 0; NaN 7 9])
%     idx =
%       2
%       1
%       1
%     >> [~, same] = max(rand(6, 4), [], 2);          % what it replaces
%
%
%   See also UNIT_NORM_COLUMNS, LABEL_BLOCK_SUMS, BROADCAST_VECTOR_OP, MAX.
