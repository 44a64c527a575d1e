%BLOCK_GRAM  Gram matrix of a tall, thin block of vectors, on all cores.
%   G = BLOCK_GRAM(A) returns A'*A, exactly symmetric (one triangle is
%   computed and mirrored). G = BLOCK_GRAM(A, B) returns A'*B. The rows are
%   cut into blocks fixed by the row count alone and the blocks' partial sums
%   are added in block order, so G has the same bits whatever the number of
%   threads (OMP_NUM_THREADS, or maxNumCompThreads in MATLAB), and
%   BLOCK_GRAM(A) the bits of BLOCK_GRAM(A, A).
%
%   A  full real double n x p matrix.
%   B  full real double n x q matrix, as many rows as A.
%
%   G  full double p x q (p x p for one input); zeros(p, q) when n is 0.
%      Within a few rounding errors times n of A'*B.
%
%   Errors: block_gram:nargin for no input or more than two; block_gram:input
%   for an A or B that is not a full real double matrix (single, integer,
%   complex, sparse, char, more than two dimensions); block_gram:size when B
%   has not as many rows as A; block_gram:outOfMemory.
%
%   Example:
%     >> G = block_gram([1 2; 3 4; 5 6])
%     G =
%
%        35   44
%        44   56
%
%     >> C = block_gram([1 2; 3 4; 5 6], [1; 0; -1])
%     C =
%
%       -4
%       -4
%
%
%   See also BLOCK_COMBINE, UNIT_NORM_COLUMNS, LOWER_SYM_PRODUCT, MTIMES.
