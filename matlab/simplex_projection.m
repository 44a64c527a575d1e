%SIMPLEX_PROJECTION  Project a vector onto the probability simplex.
%   X = SIMPLEX_PROJECTION(V, N) returns the 1 x N row vector nearest, in
%   the Euclidean sense, to the first N elements of V (in memory order,
%   whatever the shape of V) among the vectors with entries >= 0 that sum
%   to 1, with one exception: when the largest element is positive and all
%   the others together hold less than 1e-5 of the absolute mass, X is that
%   element's vertex (a 1 there, 0 elsewhere), so [0.5 0 0] gives [1 0 0].
%   A NaN in V gives a vector of NaN.
%
%   V  real double array with at least N elements.
%   N  number of elements, truncated toward zero, 1 to 100.
%
%   With fewer than two inputs, or an empty V or N, it prints
%     SimplexProjection: Syntax is simplex_projection(vector, number of elements in vector)
%     SimplexProjection: Example: simplex_projection([1 1.5 -2.1], 3)
%   and returns nothing.
%
%   Errors: simplex_projection:input when V or N is not a full real double
%   array; simplex_projection:count when N is not from 1 to 100 or V has
%   fewer than N elements; simplex_projection:outOfMemory when the output
%   cannot be created.
%
%   Example:
%     >> x = simplex_projection([1 1.5 -2.1], 3)
%     x =
%        0.2500   0.7500        0
%
%
%   See also COARSE_TO_FINE_FIT, TILE_SWEEP_FIT.
