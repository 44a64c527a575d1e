%UNIT_NORM_COLUMNS  Scale every column of a matrix to unit Euclidean length.
%   Y = UNIT_NORM_COLUMNS(X) returns X with every column multiplied by the
%   reciprocal of its length, 1/sqrt(sum(X(:, c).^2)); X is not changed.
%   UNIT_NORM_COLUMNS(X), called without an output, overwrites X in its own
%   storage instead, as an in-place MEX call does: every variable that shares
%   X's data (say B after B = X, not yet changed since) sees the change too.
%   Make a real copy first (B = X; B(1) = B(1);) if another variable must keep
%   the old values. Octave passes complex arrays as copies, so only real X
%   can be normalised in place there.
%
%   X  full double m x n (a higher-dimensional array is taken as m x N,
%      N the product of the other sizes); only real parts are read.
%
%   Y  full double m x n, real. A zero column becomes NaN (0*Inf); a column
%      holding Inf becomes 0 there and NaN at the Inf.
%
%   Errors: unit_norm_columns:nargin without an input; unit_norm_columns:input
%   for an X that is not a full double array; unit_norm_columns:outOfMemory.
%
%   Example:
%     >> Y = unit_norm_columns([3 0; 4 2])
%     Y =
%        0.6000        0
%        0.8000   1.0000
%     >> V = rand(100, 3);
%     >> unit_norm_columns(V);                % V itself now has unit columns
%     >> disp(max(abs(sqrt(sum(V .^ 2)) - 1)) < 1e-12)
%     1
%
%
%   See also PROJECTED_SYM_PRODUCT, LOWER_SYM_PRODUCT, ROW_ARGMAX, VECNORM.
