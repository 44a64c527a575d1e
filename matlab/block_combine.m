%BLOCK_COMBINE  Combination A*K of a tall, thin block of vectors, on all cores.
%   Y = BLOCK_COMBINE(A, K) returns A*K for an n x p A and a p x r K; A is
%   not changed.
%   BLOCK_COMBINE(A, K), called without an output, overwrites A(:, 1:r) with
%   A(:, 1:p)*K in A's own storage instead (A n x c, p <= c and r <= c; the
%   other columns keep their values), as an in-place MEX call does: every
%   variable that shares A's data (say B after B = A, not yet changed since)
%   sees the change too. Make a real copy first (B = A; B(1) = B(1);) if
%   another variable must keep the old values. A K that shares A's data is
%   read before anything is written.
%   BLOCK_COMBINE(A, K, Y, FIRST), called without an output, adds
%   A(:, 1:p)*K to Y(:, FIRST:FIRST+r-1) in Y's own storage (A n x c with
%   p <= c, Y n x d with FIRST + r - 1 <= d; Y's other columns keep their
%   values), with the same in-place effect on every variable that shares Y's
%   data. Y may be A itself, or share A's data, at any columns: every row of
%   the product is read from A before it is added. An iterative solver
%   that keeps its vectors in one array forms a residual or removes a
%   block's part in a span this way, without the arrays of the product and
%   of the sum.
%   Every entry is the sum over the p terms in order, so Y has the same bits
%   whatever the number of threads (OMP_NUM_THREADS, or maxNumCompThreads in
%   MATLAB); added into Y, each entry is Y's value plus that sum.
%   A may be held in single precision (half the memory of a tall block).
%   Every entry is then made in double exactly as for a double A holding the
%   same values (the same products and sums in the same order) and rounded
%   once to single: BLOCK_COMBINE(single(A), K) is single and equal to
%   single(BLOCK_COMBINE(double(single(A)), K)), and in place A's columns
%   get those single values. Added into Y, Y must be of A's class (it may
%   still be A itself); for single each entry becomes the double sum of Y's
%   value and the product's entry, rounded once. K may be single as well: its
%   values are read as the doubles they equal, so BLOCK_COMBINE(A,
%   single(K)) is BLOCK_COMBINE(A, double(single(K))).
%
%   A      full real double or single n x p matrix (n x c in place and
%          added).
%   K      full real double or single p x r matrix.
%   Y      (input) full real n x d matrix of A's class, added into.
%   FIRST  the first column of Y added into, a whole number from 1.
%
%   Y  full n x r of A's class (double or single); zeros when p is 0.
%      Within a few rounding errors times p of A*K, and for single A within
%      the rounding to single.
%
%   Errors: block_combine:nargin unless there are two inputs, or four and
%   no output; block_combine:input for an A, K or Y that is not a full real
%   double or single matrix (integer, complex, sparse, char, more than two
%   dimensions), a Y not of A's class, or a FIRST that is not a real number;
%   block_combine:size when K has not as many rows as A has columns (in
%   place: more rows or columns than A has columns; added: more rows than A
%   has columns, or a Y whose rows are not A's or whose columns FIRST to
%   FIRST + r - 1 are not all there); block_combine:outOfMemory.
%
%   Example:
%     >> Y = block_combine([1 2; 3 4; 5 6], [1 0; 1 1])
%     Y =
%
%         3    2
%         7    4
%        11    6
%
%     >> V = rand(100, 6);  K = rand(6, 4);  W = V * K;
%     >> block_combine(V, K);                 % V(:, 1:4) is now V * K
%     >> disp(max(max(abs(V(:, 1:4) - W))) < 1e-12)
%     1
%
%     >> S = [1 10 0; 2 20 0];                 % the last column: S(:, 1:2)*K added
%     >> block_combine(S, [1; -1], S, 3);
%     >> disp(S(:, 3)')
%       -9  -18
%
%     >> V = single([1 2; 3 4]);              % held in single
%     >> block_combine(V, [1; 1], V, 2);       % V(:, 2) + V*[1; 1], in single
%     >> disp(V(:, 2)')
%         5   11
%     >> class(block_combine(V, [1; 1]))
%     ans = single
%
%
%   See also BLOCK_GRAM, UNIT_NORM_COLUMNS, BROADCAST_VECTOR_OP, MTIMES.
