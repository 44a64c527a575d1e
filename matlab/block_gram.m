%BLOCK_GRAM  Gram matrix of a tall, thin block of vectors, on all cores.
%   G = BLOCK_GRAM(A) returns A'*A, exactly symmetric (one triangle is
%   computed and mirrored). G = BLOCK_GRAM(A, B) returns A'*B. The rows are
%   cut into blocks fixed by the row count alone and the blocks' partial sums
%   are added in block order, so G has the same bits whatever the number of
%   threads (OMP_NUM_THREADS, or maxNumCompThreads in MATLAB), and
%   BLOCK_GRAM(A) the bits of BLOCK_GRAM(A, A).
%   A and B may be held in single precision (half the memory of a tall
%   block), each of either class: every single value is read as the double
%   it equals, and every product and sum is made in double, in the same
%   order as for double inputs. So G is double whatever the classes, and
%   BLOCK_GRAM(single(A)) has the bits of BLOCK_GRAM(double(single(A))).
%
%   A  full real double or single n x p matrix.
%   B  full real double or single n x q matrix, as many rows as A.
%
%   G  full double p x q (p x p for one input); zeros(p, q) when n is 0.
%      Within a few rounding errors times n of A'*B (A and B as given).
%
%   Errors: block_gram:nargin for no input or more than two; block_gram:input
%   for an A or B that is not a full real double or single matrix (integer,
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
%     >> S = single([1 2; 3 4; 5 6]);
%     >> class(block_gram(S))
%     ans = double
%     >> isequal(block_gram(S), block_gram(double(S)))
%     ans = 1
%
%
%   See also BLOCK_COMBINE, UNIT_NORM_COLUMNS, LOWER_SYM_PRODUCT, MTIMES.
