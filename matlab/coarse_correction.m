%COARSE_CORRECTION  Two-level correction of a block of vectors by a coarse problem, on all cores.
%   Z = COARSE_CORRECTION(R, BLOCK, WEIGHT, U, ORDER) returns
%   R + P*(inv(A) - I)*P'*R for an n x b R, where P is the n x m
%   aggregation whose row i holds WEIGHT(i) in column BLOCK(i) (P =
%   sparse(1:n, BLOCK, WEIGHT, n, m)) and A the m x m matrix whose Cholesky
%   factor is U with its ORDER, as [U, ~, ORDER] = chol(A, 'vector') gives
%   it (U'*U = A(ORDER, ORDER)). R is not changed. It is the step of a
%   two-level preconditioner: the part of R that P's columns span is solved
%   on the coarse problem A, the rest passes as it is.
%   COARSE_CORRECTION(R, BLOCK, WEIGHT, U, ORDER), called without an output,
%   writes the result over R in R's own storage instead, as an in-place MEX
%   call does: every variable that shares R's data (say B after B = R, not
%   yet changed since) sees the change too. Make a real copy first (B = R;
%   B(1) = B(1);) if another variable must keep the old values.
%   Each sum is taken in an order fixed by the sizes alone, so Z has the
%   same bits whatever the number of threads (OMP_NUM_THREADS, or
%   maxNumCompThreads in MATLAB).
%   R may be single, to hold a long block in half the memory: its values
%   are read as they are, the sums and solves are made in double as for a
%   double R, and each value of Z is made in double and rounded once to
%   single. So COARSE_CORRECTION(R, ...) for a single R is bit for bit
%   SINGLE(COARSE_CORRECTION(DOUBLE(R), ...)), and the form without an
%   output writes those values into the single R's own storage. In Octave
%   a slice of columns such as S(:, 5:9) shares S's storage, so the form
%   without an output on it writes those columns of S; in MATLAB a slice
%   is a copy.
%
%   R       full real double or single n x b matrix.
%   BLOCK   full real double, n values: the column of P (1 to m) of every
%           row of R.
%   WEIGHT  full real double, n values: P's entry in that column.
%   U       real sparse m x m upper triangular matrix, every diagonal entry
%           stored (the last entry of its column); a zero on the diagonal
%           gives Inf or NaN in Z.
%   ORDER   full real double, m values: a permutation of 1 to m.
%
%   Z       full n x b, of R's class (double or single). For a double R,
%           within a few rounding errors, times the condition of A, of
%           R + P*(A\(P'*R)) - P*(P'*R); for a single R, that double
%           result rounded to single.
%
%   Errors: coarse_correction:nargin unless there are five inputs;
%   coarse_correction:input for an input of the wrong class or shape (R not
%   a full real double or single matrix, U not a real sparse double matrix,
%   BLOCK, WEIGHT or ORDER not full real double); coarse_correction:size
%   when U is not square, BLOCK or WEIGHT do not hold a value for every row
%   of R, or ORDER one for every row of U; coarse_correction:nodes for a
%   BLOCK value that is not a whole number from 1 to m;
%   coarse_correction:triangular when a column of U holds an entry below
%   its diagonal or does not end with its diagonal; coarse_correction:order
%   when ORDER is not a permutation of 1 to m; coarse_correction:shared
%   when, in place, R shares its storage with another input;
%   coarse_correction:outOfMemory.
%
%   Example:
%     >> A = [2 1; 1 2];  [U, ~, order] = chol(sparse(A), 'vector');
%     >> Z = coarse_correction([1; 0; 0], [1; 1; 2], [1; 1; 1], U, order)
%     Z =
%
%        0.6667
%       -0.3333
%       -0.3333
%
%     >> R = rand(6, 2);  P = sparse(1:6, [1 1 2 2 3 3], 1, 6, 3);
%     >> A = P' * P + eye(3);  [U, ~, order] = chol(sparse(A), 'vector');
%     >> want = R + P * (A \ (P' * R)) - P * (P' * R);
%     >> coarse_correction(R, [1 1 2 2 3 3], ones(6, 1), U, order);   % R is now Z
%     >> disp(max(max(abs(R - want))) < 1e-12)
%     1
%
%     >> S = single(rand(6, 2));  blk = [1 1 2 2 3 3];  w = ones(6, 1);
%     >> Z = coarse_correction(S, blk, w, U, order);
%     >> disp(class(Z)), disp(isequal(Z, single(coarse_correction(double(S), blk, w, U, order))))
%     single
%     1
%
%
%   See also CHOL, BLOCK_COMBINE, PROJECTED_SYM_PRODUCT.
