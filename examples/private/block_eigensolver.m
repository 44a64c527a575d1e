function [V, lambda, info] = block_eigensolver(apply, n, k, varargin)
% [V, LAMBDA, INFO] = BLOCK_EIGENSOLVER(APPLY, N, K) finds the K largest
% eigenvalues LAMBDA (descending) and their eigenvectors V (N x K,
% orthonormal columns) of a symmetric operator of order N that the function
% handle APPLY multiplies a block of vectors by: APPLY(X) with X of N rows
% and any number of columns returns the product, of X's size.
%
% The method is LOBPCG (locally optimal block preconditioned conjugate
% gradients, without a preconditioner): every iteration multiplies one
% block, the residuals of the vectors not yet converged, and takes the best
% vectors of the space spanned by the current vectors, those residuals and
% the previous step (Rayleigh-Ritz). The block holds K vectors and a few
% more, which speed up the last of the K (the gap that matters is then to
% the first eigenvalue beyond the block, not beyond K).
%
% Name-value options:
%   'tol'        a vector x with eigenvalue estimate l counts as converged
%                when norm(A*x - l*x) <= tol * max(|l|, the largest |l|)
%                (default 1e-4)
%   'maxIter'    the most iterations (default 500); when they run out the
%                solver warns (id <caller>:notConverged) and returns the
%                best vectors of the iterations from the 50th on (from
%                half the cap for a cap below 100)
%   'start'      an N x m start block (m >= K), or a handle that returns
%                one (made as the solve begins, so that the caller holds no
%                copy of it while the solve runs): vectors near the wanted
%                ones make the solve short; by default a fixed
%                low-discrepancy block, so that every run repeats
%   'startInto'  in place of 'start', a handle that writes the start block
%                into columns 1 to m of Y in Y's own storage, STARTINTO(Y),
%                m the block size: the solver's basis then holds the start
%                without an array of it beside the basis
%   'blockSize'  the vectors iterated together, K or more (default
%                K + max(3, ceil(K / 2)), or the start block's width)
%   'name'       the caller's name for the identifiers of errors and
%                warnings (default 'block_eigensolver')
%   'precondition'  a handle that returns an approximate inverse of the
%                shifted operator times a block of residuals; it may work in
%                the block's own storage (default none)
%   'preconditionInPlace'  a handle that preconditions columns FIRST to
%                FIRST + W - 1 of Y in Y's own storage,
%                PRECONDITIONINPLACE(Y, FIRST, W): the solver forms the
%                residuals in its basis, and the new directions are made
%                there, without an array of them; used in place of
%                'precondition' (default none)
%   'applyInto'  a handle that writes the product of a block X into columns
%                FIRST onward of Y in Y's own storage, APPLYINTO(X, Y, FIRST)
%                (PROJECTED_SYM_PRODUCT's form that writes into Y): the
%                products of the new directions then go straight into the
%                solver's array of products, without a new array of the
%                result, which the host fills and copies, nor a copy into
%                that array (default none: APPLY and a copy)
%   'storage'    'double' (default) or 'single': the class in which the
%                basis and its products are held where the vectors are
%                long (from 30000 rows on; shorter ones stay double). In
%                single they take half the memory, and the operator's
%                handles get and fill single blocks (APPLY returns a block
%                of its input's class), while every Gram matrix, Ritz step
%                and coefficient is worked out in double from the stored
%                values; the vectors returned are double
%
% INFO holds iterations, products (the calls of APPLY and APPLYINTO),
% columns (the vectors multiplied, all calls together), residuals (the
% relative residual norms of the K vectors returned) and converged (true
% when all K met tol).
%
% Errors: <name>:k when K is not a whole number from 1 to N - 1, <name>:apply
% when APPLY returns an array of the wrong size, <name>:notFinite when a
% product holds NaN or Inf. The plug-ins BLOCK_GRAM, BLOCK_COMBINE and
% BROADCAST_VECTOR_OP must be on the path.
opts = struct('tol', 1e-4, 'maxIter', 500, 'start', [], 'blockSize', [], ...
              'name', 'block_eigensolver', 'precondition', [], 'preconditionInPlace', [], ...
              'applyInto', [], 'startInto', [], 'storage', 'double');
for a = 1:2:numel(varargin)
  opts.(varargin{a}) = varargin{a + 1};
end
name = opts.name;
if ~(isscalar(k) && k == fix(k) && k >= 1 && k < n)
  error([name ':k'], ['The number of eigenvectors (%g) must be a whole number from 1 to ' ...
        'the order of the operator minus 1 (%d).'], k, n - 1);
end
X = [];
if isempty(opts.start) || ~isempty(opts.startInto)
  m = opts.blockSize;
  if isempty(m)
    m = k + max(3, ceil(k / 2));
  end
  m = min(m, n - 1);
  if isempty(opts.startInto)
    X = fixed_start(n, m);
  end
else
  X = opts.start;
  if isa(X, 'function_handle')
    X = X();
  end
  % held by X alone, so that it goes once the basis is made of it
  opts.start = [];
  if size(X, 1) ~= n || size(X, 2) < k
    error([name ':start'], 'The start block must be %d x m with m >= %d; it is %s.', n, k, ...
          mat2str(size(X)));
  end
  m = min(size(X, 2), n - 1);
  X = X(:, 1:m);
end

info = struct('iterations', 0, 'products', 0, 'columns', 0, 'residuals', [], ...
              'converged', false);
% the basis [X P W] and its product, held in two arrays that every
% iteration overwrites in place: the current vectors X in columns 1:m,
% the previous steps P in the next p, the new directions W after them,
% made where the residuals are formed; arrays made afresh every iteration
% would cost more than the work on them. The start is made orthonormal,
% multiplied and rotated to its Ritz vectors in the basis too, so that the
% two arrays are all the long vectors the solve holds.
if n >= short_rows() && strcmp(opts.storage, 'single')
  storage = 'single';
else
  storage = 'double';
end
S = zeros(n, 3 * m, storage);
if isempty(X)
  opts.startInto(S);
  % and what it holds goes
  opts.startInto = [];
else
  S(:, 1:m) = X;
  clear X;
end
[S, m] = orthonormal_start(S, m);
AS = zeros(n, 3 * m, storage);
if isempty(opts.applyInto)
  [AX, info] = product(apply, S(:, 1:m), info, name);
  AS(:, 1:m) = AX;
  clear AX;
else
  opts.applyInto(S(:, 1:m), AS, 1);
  info.products = info.products + 1;
  info.columns = info.columns + m;
end
G = gram(S(:, 1:m), AS(:, 1:m));
check_finite(G, AS(:, 1:m), info, name);
[Z, D] = eig((G + G') / 2);
[lambda, order] = sort(diag(D), 'descend');
S = combine_in_place(S, Z(:, order));
AS = combine_in_place(AS, Z(:, order));
p = 0;
% the Gram matrices of the basis's first m + p columns, S'*AS and S'*S,
% carried from the last iteration (K'*G*K for the combination K that made
% them); empty where they are to be read from the long vectors
Gk = [];
Mk = [];
best = struct('residual', Inf, 'X', [], 'lambda', lambda);
keepFrom = min(50, ceil(opts.maxIter / 2));
% one pass more than the iterations allowed, for the last block's residuals
for iteration = 1:opts.maxIter + 1
  % AX - X*diag(lambda), in the basis's columns after X and P (2m - p >= m
  % of them are free): the products copied there, X*diag(-lambda) added to
  % them in place; the bits of the difference, without its arrays. Here,
  % not in a function: an assignment into S there would copy all of it
  first = m + p + 1;
  S(:, first:first + m - 1) = AS(:, 1:m);
  S = add_product(S, first, S, diag(-lambda));
  residuals = column_norms(S(:, first:first + m - 1)) / max(abs(lambda(1)), realmin);
  if all(residuals(1:k) <= opts.tol) || iteration > opts.maxIter
    break;
  end
  % the best block so far is what a stop at the cap returns: past the
  % accuracy that rounding allows, the residuals wander and may grow. Kept
  % only from iteration keepFrom on, where a solve has run long: one that
  % converges improves at nearly every iteration, and a copy of the block
  % each time (0.18 GB and some 30 ms on the sample scaled 4 x) would be
  % spent for nothing. Kept as a copy (+ 0), since a slice would share the
  % storage of S, which BLOCK_COMBINE overwrites in place; its product is
  % made again only if it is returned
  if iteration >= keepFrom && max(residuals(1:k)) < best.residual
    best = struct('residual', max(residuals(1:k)), 'X', S(:, 1:m) + 0, 'lambda', lambda);
  end
  info.iterations = iteration;
  % soft locking: the converged vectors stay in the basis, only the others
  % are corrected, and only their steps are kept: the residuals still to be
  % corrected moved to the front of theirs, where they are the new
  % directions W
  active = residuals > opts.tol;
  if ~all(active)
    S = compact_in_place(S, first, active);
  end
  w = nnz(active);
  fresh = first:first + w - 1;
  % W outside the span of X, for a well-conditioned basis (the lengths of
  % the basis vectors do not matter: RITZ scales them away)
  if ~isempty(opts.preconditionInPlace)
    % in S's own storage, which nothing else holds (its slices are temporary)
    opts.preconditionInPlace(S, first, w);
  elseif ~isempty(opts.precondition)
    S(:, fresh) = opts.precondition(S(:, fresh));
  end
  S = add_product(S, first, S, -gram(S(:, 1:m), S(:, fresh)));
  if isempty(opts.applyInto)
    [AW, info] = product(apply, S(:, fresh), info, name);
    AS(:, fresh) = AW;
    clear AW;
  else
    % straight into AS, which nothing else holds (its slices are temporary)
    opts.applyInto(S(:, fresh), AS, first);
    info.products = info.products + 1;
    info.columns = info.columns + w;
  end
  % Rayleigh-Ritz on the basis through its Gram matrices; every step after
  % it (the new vectors, the steps outside them, their lengths) is worked
  % out on those small matrices, so that the long vectors are read for two
  % Gram products (BLOCK_GRAM) and two combinations (BLOCK_COMBINE, in
  % place), on every core. The Gram products are of the new directions
  % alone, beside the blocks carried over (a third of the columns; on the
  % sample on one thread they had taken 0.41 s of 2.7 s)
  q = m + p + w;
  if isempty(Gk)
    G = gram(S(:, 1:q), AS(:, 1:q));
    M = gram(S(:, 1:q));
  else
    old = 1:m + p;
    B = gram(S(:, 1:q), AS(:, fresh));
    E = gram(S(:, 1:q), S(:, fresh));
    G = [Gk, B(old, :); B(old, :)', B(fresh, :)];
    M = [Mk, E(old, :); E(old, :)', E(fresh, :)];
  end
  check_finite(G, AS(:, fresh), info, name);
  [C, ritzValues] = ritz(G, M, m);
  if isempty(C) && p > 0
    % the basis lost its rank (P and W nearly dependent): without P
    keep = [1:m, m + p + 1:q];
    [Ck, ritzValues] = ritz(G(keep, keep), M(keep, keep), m);
    if ~isempty(Ck)
      C = zeros(q, m);
      C(keep, :) = Ck;
    end
  end
  if isempty(C)
    break;
  end
  lambda = ritzValues;
  % the steps of the active vectors (a converged one's is rounding, and
  % would spoil the basis): the new vectors' part outside the old ones,
  % made M-orthogonal to the new vectors (C'*M*C = I) and of unit length;
  % near convergence the steps are tiny and lie nearly in span(X), and
  % taken as they are they make the basis ill-conditioned
  steps = C(:, active);
  steps(1:m, :) = 0;
  steps = steps - C * (C' * (M * steps));
  lengths = sqrt(max(sum(steps .* (M * steps), 1), 0));
  % a step of rounding's length carries no direction
  keep = lengths > 1e-14;
  steps = steps(:, keep) ./ lengths(keep);
  p = size(steps, 2);
  K = [C, steps];
  S = combine_in_place(S, K);
  AS = combine_in_place(AS, K);
  Gk = K' * G * K;
  Gk = (Gk + Gk') / 2;
  Mk = K' * M * K;
  Mk = (Mk + Mk') / 2;
  if mod(iteration, 25) == 0
    % read afresh after the restored block below, and every 25 iterations
    % against the drift of the carried sums
    Gk = [];
    Mk = [];
    % X drifts from orthonormal by rounding: restored now and then, in place
    [S, T] = orthonormal_in_place(S, m);
    AS = combine_in_place(AS, T);
    G = gram(S(:, 1:m), AS(:, 1:m));
    [Z, D] = eig((G + G') / 2);
    [lambda, order] = sort(diag(D), 'descend');
    S = combine_in_place(S, Z(:, order));
    AS = combine_in_place(AS, Z(:, order));
  end
end
info.residuals = residuals(1:k);
% a copy, not a slice: a slice would keep all 3m columns of S alive in the
% vectors returned; made once AS is gone
clear AS;
X = double(S(:, 1:m));
clear S;
if max(info.residuals) > best.residual
  X = double(best.X);
  lambda = best.lambda;
  [AX, info] = product(apply, X(:, 1:k), info, name);
  R = AX - X(:, 1:k) .* lambda(1:k)';
  info.residuals = column_norms(R) / max(abs(lambda(1)), realmin);
end
clear best;
info.converged = all(info.residuals <= opts.tol);
if ~info.converged
  warning([name ':notConverged'], ['The eigensolver stopped after %d iterations with the ' ...
          'largest relative residual at %.3g, above the tolerance %.3g; the vectors ' ...
          'returned are the best it found.'], info.iterations, max(info.residuals), opts.tol);
end
V = X(:, 1:k);
info.block = X;
lambda = lambda(1:k);
end

function [Y, info] = product(apply, X, info, name)
% One call of the operator, checked for its size (CHECK_FINITE checks its
% values, on the Gram matrix that follows).
Y = apply(X);
if ~isequal(size(Y), size(X)) || ~isnumeric(Y) || ~isreal(Y)
  error([name ':apply'], ['The operator must return a real array of the size of its ' ...
        'input, %s; it returned %s.'], mat2str(size(X)), describe(Y));
end
info.products = info.products + 1;
info.columns = info.columns + size(X, 2);
end

function norms = column_norms(R)
% The lengths of R's columns (a row), from the diagonal of R'*R (GRAM): one
% read of R, where sum(R .^ 2, 1) makes a copy of it.
norms = sqrt(diag(gram(R)))';
end

function check_finite(G, Y, info, name)
% The error for a product Y holding NaN or Inf, found through the Gram
% matrix G of the basis with it (every value of Y enters a whole column of
% G, and NaN or Inf times anything, 0 included, stays NaN or Inf), so that
% the long product is read again only when G is not finite (it may then
% also be an overflow of finite values).
if ~all(isfinite(G(:))) && ~all(isfinite(Y(:)))
  error([name ':notFinite'], 'The operator returned NaN or Inf (product %d).', info.products);
end
end

function text = describe(Y)
if isnumeric(Y) && isreal(Y)
  text = sprintf('an array of size %s', mat2str(size(Y)));
elseif isnumeric(Y)
  text = 'a complex array';
else
  text = sprintf('a %s', class(Y));
end
end

function [C, lambda] = ritz(G, M, m)
% The m largest eigenpairs of G*c = lambda*M*c, descending, with C'*M*C = I,
% through the Cholesky factor of the Gram matrix M scaled to a unit
% diagonal (so that the lengths of the basis vectors do not matter); empty
% when M is too ill-conditioned for its eigenvalues to be trusted (a
% condition number above about 1e16: the basis has all but lost its rank,
% and spurious Ritz values appear).
C = [];
lambda = [];
scale = 1 ./ sqrt(max(diag(M), realmin));
M = M .* scale .* scale';
G = G .* scale .* scale';
[U, failed] = chol((M + M') / 2);
if failed || rcond(U) < 1e-8
  return;
end
Ui = inv(U);
H = Ui' * G * Ui;
[Z, D] = eig((H + H') / 2);
[lambda, order] = sort(diag(D), 'descend');
C = scale .* (Ui * Z(:, order(1:m)));
lambda = lambda(1:m);
end

function [S, m] = orthonormal_start(S, m)
% S(:, 1:m), the start, replaced in S's own storage by an orthonormal basis
% of its span, of m columns (fewer where it lacks rank): each column scaled
% to unit length, those left below 1e-8 dropped, and made orthonormal twice,
% since a column that was mostly in the span of the others is left small
% and its rounding errors grow when it is scaled up.
% in place, through a slice of S's columns, which the call writes
broadcast_vector_op(S(:, 1:m), cast(1 ./ max(column_norms(S(:, 1:m)), realmin), class(S)), ...
                    '.*', 'row');
kept = column_norms(S(:, 1:m)) > 1e-8;
if ~all(kept)
  S = compact_in_place(S, 1, kept);
  m = nnz(kept);
end
[S, T] = orthonormal_in_place(S, m);
[S, U] = orthonormal_in_place(S, size(T, 2));
m = size(U, 2);
end

function [S, T] = orthonormal_in_place(S, m)
% S(:, 1:size(T, 2)) = S(:, 1:m)*T with orthonormal columns, in S's own
% storage: from the eigen-decomposition of the Gram matrix, dropping
% directions whose squared length is below 1e-14 of the largest, then one
% pass of Cholesky on the result to mend rounding.
G = gram(S(:, 1:m));
[Z, D] = eig((G + G') / 2);
d = diag(D);
keep = d > 1e-14 * max(max(d), realmin);
T = Z(:, keep) ./ sqrt(d(keep))';
S = combine_in_place(S, T);
q = size(T, 2);
G = gram(S(:, 1:q));
[U, failed] = chol((G + G') / 2);
if ~failed
  % times the small inverse: Octave's division by a triangular matrix is
  % several times slower than a product
  Ui = inv(U);
  S = combine_in_place(S, Ui);
  T = T * Ui;
end
end

function S = compact_in_place(S, first, active)
% S(:, first:first+nnz(active)-1) = the columns of S(:, first:...) that
% ACTIVE marks, in order, in S's own storage where the vectors are long:
% a copy of them beside S was the eigenvector stage's peak (0.16 GB on the
% sample scaled 4 x, where the coarse start has some vectors converged from
% the first iteration on).
columns = first:first + numel(active) - 1;  % a range: a slice where it indexes
if size(S, 1) < short_rows()
  S(:, first:first + nnz(active) - 1) = S(:, columns(active));
else
  % through a slice of those columns, which the in-place call writes
  pick = eye(numel(active));
  block_combine(S(:, columns), pick(:, active));
end
end

% The dense steps on the long vectors. Below SHORT rows (the coarse
% problems) Octave's products on one thread are faster: a call of
% BLOCK_GRAM or BLOCK_COMBINE starts its threads and has the host fill and
% copy its result, which at 9318 rows took 0.50 and 0.32 ms against 0.27
% and 0.22 ms for X'*Y and X*K (18 columns); at 120000 rows the plug-ins
% took 1.0 and 3.1 ms against 4.9 and 3.8 ms.

function G = gram(X, Y)
% X'*Y, or X'*X with one argument.
if size(X, 1) < short_rows()
  if nargin < 2
    G = X' * X;
  else
    G = X' * Y;
  end
elseif nargin < 2
  G = block_gram(X);
else
  G = block_gram(X, Y);
end
end

function Y = add_product(Y, first, X, K)
% Y(:, first:first+size(K, 2)-1) plus X(:, 1:size(K, 1))*K, in Y's own
% storage where the vectors are long (Y must then be an array that nothing
% else holds; X may be Y itself).
if size(Y, 1) < short_rows()
  columns = first:first + size(K, 2) - 1;
  Y(:, columns) = Y(:, columns) + X(:, 1:size(K, 1)) * K;
else
  block_combine(X, K, Y, first);
end
end

function S = combine_in_place(S, K)
% S(:, 1:size(K, 2)) = S(:, 1:size(K, 1))*K, in S's own storage where the
% vectors are long (S must then be an array that nothing else holds).
if size(S, 1) < short_rows()
  S(:, 1:size(K, 2)) = S(:, 1:size(K, 1)) * K;
else
  block_combine(S, K);
end
end

function n = short_rows()
n = 30000;
end
