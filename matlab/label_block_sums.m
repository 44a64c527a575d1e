%LABEL_BLOCK_SUMS  Sums of the rows of a matrix grouped by label.
%   S = LABEL_BLOCK_SUMS(LABELS, X) returns the N x N double matrix whose
%   entry S(l, j) is the sum of X(k, j) over the rows k with LABELS(k) = l,
%   for the M x N real double matrix X and one int32 label from 1 to N per
%   row. With Z the M x N indicator matrix of the labels (Z(k, l) = 1 where
%   row k has label l) this is Z' * X, computed without forming Z:
%   the same as full(sparse(1:M, LABELS, 1, M, N)' * X).
%
%   The number of labels is the number of columns of X. A label that no row
%   carries leaves its row of S at 0. Each sum gathers its rows in ascending
%   order. Labels beyond the M-th are ignored.
%
%   LABELS  int32 vector of at least M elements, each from 1 to N (for
%           instance int32(ROW_ARGMAX(Y)) or its output as it is).
%   X       M x N full real double matrix.
%   S       N x N double.
%
%   Errors: label_block_sums:nargin for fewer than two inputs;
%   label_block_sums:labels when LABELS is not int32; label_block_sums:input
%   when X is not a full real double matrix; label_block_sums:labelCount
%   for fewer labels than rows; label_block_sums:labelRange for a label
%   outside 1 to N (the message names the first); label_block_sums:tooLarge
%   when N x N does not fit the host's sizes; label_block_sums:outOfMemory.
%   Nothing is computed when an input is refused.
%
%   Example:
%     >> S = label_block_sums(int32([1; 2; 1]), [1 2; 3 4; 5 6])
%     S =
%        6   8
%        3   4
%     >> Y = rand(100, 5);
%     >> S = label_block_sums(row_argmax(Y), Y);   % per-class sums of the scores
%     >> disp(max(abs(sum(S, 1) - sum(Y, 1))) < 1e-9)   % every row in one class
%     1
%
%
%   See also ROW_ARGMAX, BROADCAST_VECTOR_OP, ACCUMARRAY, SPARSE.
