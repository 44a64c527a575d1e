%PIXEL_PAIR_WEIGHTS  Affinity matrix on a pixel-pair pattern.
%   W = PIXEL_PAIR_WEIGHTS(ROWINDICES, COLUMNSTARTS, OPTIONS) fills the sparsity
%   pattern given by ROWINDICES and COLUMNSTARTS with pairwise weights and
%   returns it as an N x N sparse double matrix, N = numel(COLUMNSTARTS) - 1.
%
%   ROWINDICES    int32 or uint32 vector of 0-based row indices, column after
%                 column; within a column the rows must ascend strictly.
%   COLUMNSTARTS  int32 or uint32 vector of N+1 0-based column starts,
%                 non-decreasing; the last one is the number of entries.
%                 The pair list of WINDOW_PAIR_MAP is such a pattern.
%   OPTIONS       structure; OPTIONS.mode names the weighting (case-sensitive):
%     'F'  weight(i,j) = exp(-sum((F(i,:) - F(j,:)).^2)), with OPTIONS.F an
%          N x d double matrix of node features (scale them beforehand).
%
%   W keeps the pattern exactly: entry (i,j) is stored for every pair of the
%   pattern, zero weights included, and nothing else. A pattern holding the
%   lower triangle gives the lower triangle of a symmetric affinity matrix.
%
%   Errors: 'wrong input' for an unknown mode; an illegal-call message naming
%   the host call, the source file and line for a missing or ill-typed option;
%   pixel_pair_weights:patternClass, :columnStarts, :rowIndex and :rowOrder for
%   a pattern that is not a valid sparse pattern.
%
%   Example:
%     W = pixel_pair_weights(int32([0 1 1]'), int32([0 2 3]'), ...
%                            struct('mode', 'F', 'F', [0; 2]));
%     full(W)   % [1 0; exp(-4) 1]
