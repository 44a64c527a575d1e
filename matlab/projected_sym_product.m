%PROJECTED_SYM_PRODUCT  Symmetric sparse product restricted to the complement of a constraint subspace.
%   Y = PROJECTED_SYM_PRODUCT(X, L, A, R) returns P*W*P*X, where W is the
%   symmetric matrix whose lower triangle is L, and P = I - A*inv(A'*A)*A' is
%   the orthogonal projector onto the complement of the columns of A. A'*A is
%   never formed: R is the triangular factor of A (R'*R = A'*A), and each
%   application of inv(A'*A) is a pair of sparse triangular solves with R.
%   The operator is symmetric, so it can be handed to EIGS as a function; its
%   eigenvectors satisfy A'*V = 0 (constrained, normalised-cut style problems).
%
%   Y = PROJECTED_SYM_PRODUCT(X, L, A, R) with X an n x b matrix, b > 1, is
%   the block form: the n x b P*W*P*X, a dozen columns or so in one read of
%   L (as LOWER_SYM_PRODUCT's block form), column j having the very bits of
%   PROJECTED_SYM_PRODUCT(X(:, j), L, A, R) whatever b and the number of
%   threads.
%
%   PROJECTED_SYM_PRODUCT(X, L, A, R, Y, FIRST), called without an output,
%   writes the same bits into Y(:, FIRST:FIRST+b-1) in Y's own storage
%   instead of returning a new array (b = 1 for the vector form), as an
%   in-place MEX call does: the other columns of Y keep their values, and
%   every variable that shares Y's data sees the change too. An iterative
%   solver that keeps its products in one array saves the host's fill and
%   copy of the result and the copy into that array. Y must not share its
%   storage with X, but for X that is those very columns, a slice
%   Y(:, FIRST:FIRST+b-1), which is then projected in place (X is read
%   whole before it is written): a solver's block made over where it lies.
%
%   X  full double or single: a vector of at least n values, n = rows(L),
%      read as X(:); or, for the block form, an n x b matrix. The block form
%      is taken exactly when X is a matrix (two dimensions) with n rows and
%      more than one column, and n > 1; every other shape is one vector read
%      flat (an n x b x c array, a matrix of other than n rows, a row for
%      n = 1). A single X must be real and a matrix (two dimensions); the
%      imaginary part of a complex double X is not read.
%   L  sparse double n x n, lower triangle of W (as for LOWER_SYM_PRODUCT).
%   A  sparse double n x k of full column rank; k = 0 (sparse(n, 0)) means no
%      constraints.
%   R  sparse double k x k upper triangular with R'*R = A'*A and every
%      diagonal entry stored and non-zero: R = qr(A, 0) (the economy factor;
%      qr(A) is n x k and is refused), or chol(A'*A) in sparse form.
%
%   Y  full n x 1, P*W*P*X, of the class of X (double or single); n x b in
%      the block form. X itself is not changed. Written into: a full real
%      double or single matrix of n rows and at least FIRST + b - 1
%      columns, whose class may differ from that of X (a double block
%      projected into a single basis, say).
%   FIRST  the first column of Y written, a whole number from 1.
%
%   Single precision. Every product and sum is made in double, as for
%   double X and Y; a single value is read as the double it equals. The
%   values held between the steps (the projected X, its product with W, and
%   that projected), and the work buffers of n rows that hold them, have
%   the precision of the result (Y): with a single result each value is
%   rounded to single where it is stored, which halves those buffers. So
%   each projection, X - A*c with c = inv(A'*A)*A'*X summed in double,
%   copies its input into single storage (rounded, exact for a single X)
%   and stores each subtraction rounded, a row in several constraints once
%   for each of them; the product with W rounds each value once, from its
%   sum in double. The k values of c stay double. A single result is
%   therefore not single(the double result), but within a few roundings of
%   it; its block columns still have the very bits of the vector calls,
%   whatever the number of threads, and a single X with a double Y gives
%   the bits of the double call on double(X).
%
%   The block form takes b times the work buffers of the vector form (2*n +
%   6*k doubles) and, for its product with W, the work buffer of the block
%   form of LOWER_SYM_PRODUCT; where no row of A holds two entries (each
%   node in at most one constraint) it works in Y itself and needs only the
%   6*k*b doubles beside that product's buffer, and with L the identity
%   (speye(n): P*I*P, the projector alone) it makes no product and needs n
%   doubles in place of that buffer, for the same bits. With a single
%   result the 2*n values of each vector and that product's copy of the
%   block are single (half the bytes), and the product of one vector takes
%   n doubles for its sums where a small L is not cut into blocks.
%
%   Errors: projected_sym_product:nargin for fewer than four inputs, five,
%   more than six, or six with an output;
%   projected_sym_product:input when X is not a full double or single
%   array, a single X is complex or not a matrix, or L, A or R is not a
%   sparse double matrix; projected_sym_product:size for an X of
%   fewer than n values, an L with more rows than columns, an A without n
%   rows or an R that is not k x k; projected_sym_product:triangular when a
%   column of R does not end with its diagonal entry; for the form that
%   writes into Y, projected_sym_product:input when Y is not a full real
%   double or single matrix or FIRST not a number,
%   projected_sym_product:size when Y has not n rows or FIRST is not a whole
%   number from 1 to columns(Y) - b + 1, projected_sym_product:shared when
%   Y shares its storage with an X that is not exactly the columns written
%   (of Y's class);
%   projected_sym_product:outOfMemory for the result or the work buffers
%   (Y is then not written).
%   A zero diagonal entry of R is not detected and gives Inf or NaN values.
%
%   Example:
%     >> W = sparse([2 1 0; 1 3 4; 0 4 5]);
%     >> A = sparse([1; 1; 1]);                % constrain to sum(y) = 0
%     >> y = projected_sym_product([1; 0; 0], tril(W), A, qr(A, 0));
%     >> disp(abs(sum(y)) < 1e-12)             % 0, up to rounding
%     1
%     >> Y = projected_sym_product([1 0; 0 1; 0 0], tril(W), A, qr(A, 0));
%     >> disp(isequal(Y(:, 2), projected_sym_product([0; 1; 0], tril(W), A, qr(A, 0))))
%     1
%     >> Z = zeros(3, 4);
%     >> projected_sym_product([1 0; 0 1; 0 0], tril(W), A, qr(A, 0), Z, 2);
%     >> disp(isequal(Z(:, 2:3), Y) && ~any(Z(:, [1 4])(:)))
%     1
%     >> S = single(Z);                          % a single basis
%     >> projected_sym_product([1 0; 0 1; 0 0], tril(W), A, qr(A, 0), S, 2);
%     >> disp(norm(double(S(:, 2:3)) - Y) < 1e-6)  % the double result, rounded
%     1
%
%
%   See also LOWER_SYM_PRODUCT, SYM_ROW_SUMS, PIXEL_PAIR_WEIGHTS,
%   UNIT_NORM_COLUMNS, QR, EIGS.
