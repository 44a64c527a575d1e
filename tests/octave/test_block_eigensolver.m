function test_block_eigensolver ()
% The block eigensolver of the examples (examples/private, copied with its
% fixed start to a temporary folder so that a test can call it) against eig on matrices
% with clustered leading eigenvalues, as the normalised affinities of
% images have them: the eigenpairs to the tolerance, the same bits on every
% run, the products counted, the products and the preconditioner's result
% written into the solver's arrays, a start made by a handle, the iteration
% cap, and the refusals.
  private = use_examples_private ({'block_eigensolver.m', 'fixed_start.m'});

  n = 300;
  rand ('state', 3);
  [Q, ~] = qr (rand (n) - 0.5);
  % eight eigenvalues within 1e-3 of 1, a gap, then the rest down to -0.6
  values = [1 - [0 1 2 3 5 8 10 14] * 1e-4, linspace(0.97, -0.6, n - 8)]';
  A = Q * diag (values) * Q';
  A = (A + A') / 2;
  global CALLS MATRIX
  MATRIX = A;
  apply = @counted_product;

  for k = [1 4 8]
    CALLS = 0;
    [V, lambda, info] = block_eigensolver (apply, n, k, 'tol', 1e-8);
    assert (info.converged);
    assert (lambda, values(1:k), 1e-10);
    assert (norm (A * V - V .* lambda'), 0, 1e-7 * sqrt (k));
    assert (V' * V, eye (k), 1e-10);
    assert (info.products, CALLS);
    assert (all (info.residuals <= 1e-8));
    % the same start, so the same bits
    [V2, lambda2] = block_eigensolver (apply, n, k, 'tol', 1e-8);
    assert (isequal (V, V2) && isequal (lambda, lambda2));
  end

  % a start block near the answer and a preconditioner (an inverse of
  % I - A with errors) shorten the solve
  [~, plainLambda, plain] = block_eigensolver (apply, n, 8, 'tol', 1e-8);
  T = Q * diag ((1 + 0.5 * rand (n, 1)) ./ (1 - values + 1e-3)) * Q';
  start = Q(:, 1:12) + 1e-3 * (rand (n, 12) - 0.5);
  [~, lambda, helped] = block_eigensolver (apply, n, 8, 'tol', 1e-8, 'start', start, ...
                                            'precondition', @(R) T * R);
  assert (lambda, plainLambda, 1e-10);
  assert (helped.products < plain.products / 3, 'helped %d, plain %d', helped.products, ...
          plain.products);

  % the products of the new directions written into the solver's array
  % (projected_sym_product's form with Y, without constraints) give the
  % bits of the products returned, and are counted alike
  L = tril (sparse (A));
  none = sparse (n, 0);
  returned = @(X) projected_sym_product (X, L, none, sparse (0, 0));
  into = @(X, Y, first) projected_sym_product (X, L, none, sparse (0, 0), Y, first);
  [V1, lambda1, info1] = block_eigensolver (returned, n, 8, 'tol', 1e-8);
  [V2, lambda2, info2] = block_eigensolver (returned, n, 8, 'tol', 1e-8, 'applyInto', into);
  assert (isequal (V1, V2) && isequal (lambda1, lambda2), 'applyInto: other bits');
  assert (info1.products == info2.products && info1.columns == info2.columns);
  assert (info2.converged && abs (lambda2 - values(1:8)) < 1e-10);

  % the preconditioner working in the solver's basis (here the
  % projection off the last eigenvector, a constraint that the leading ones
  % meet, as the start does) and a start made by a handle give the bits of
  % the result and the start returned
  a = sparse (Q(:, end));
  project = @(R) projected_sym_product (R, speye (n), a, qr (a, 0));
  projectInPlace = @(Y, first, w) projected_sym_product (Y(:, first:first + w - 1), speye (n), ...
                                                        a, qr (a, 0), Y, first);
  [V1, lambda1, info1] = block_eigensolver (apply, n, 8, 'tol', 1e-8, ...
                                            'start', project (start), 'precondition', project);
  [V2, lambda2, info2] = block_eigensolver (apply, n, 8, 'tol', 1e-8, ...
                                            'start', @() project (start), ...
                                            'preconditionInPlace', projectInPlace);
  assert (isequal (V1, V2) && isequal (lambda1, lambda2), 'preconditionInPlace: other bits');
  assert (info1.products == info2.products && info2.converged);

  % long vectors (from 30000 rows the solver works in its arrays' own
  % storage through the plug-ins: the residuals formed in the basis, the
  % converged ones' moved out of the new directions, the start and the
  % preconditioner's result made there): a matrix of 40000 rows with known
  % eigenpairs (a diagonal turned by disjoint plane rotations). The
  % eigenvalues to 1e-10; the product, the preconditioner and the start
  % that write into the solver's arrays give the bits of those that return
  % their result; the preconditioner only ever sees residuals still above
  % the tolerance (soft locking)
  global SMALLEST
  N = 40000;
  [L, spectrum] = rotated_diagonal (N);
  none = sparse (N, 0);
  returned = @(X) projected_sym_product (X, L, none, sparse (0, 0));
  into = @(X, Y, first) projected_sym_product (X, L, none, sparse (0, 0), Y, first);
  c = 1 + 0.1 * rand (N, 1);
  tol = 1e-8;
  begin = fixed_start (N, 7);
  SMALLEST = Inf;
  [V1, lambda1, info1] = block_eigensolver (returned, N, 4, 'tol', tol, 'start', begin, ...
                                            'precondition', @(R) scaled (R, c));
  least = SMALLEST;
  SMALLEST = Inf;
  [V2, lambda2, info2] = block_eigensolver (returned, N, 4, 'tol', tol, 'blockSize', 7, ...
                                            'startInto', @(Y) block_combine (begin, eye (7), Y, 1), ...
                                            'applyInto', into, ...
                                            'preconditionInPlace', @(Y, first, w) ...
                                            scaled_in_place (Y, first, w, c));
  assert (info1.converged && abs (lambda1 - spectrum(1:4)) < 1e-10, 'long: %s', ...
          mat2str (lambda1', 12));
  assert (isequal (V1, V2) && isequal (lambda1, lambda2), 'long, in place: other bits');
  assert (info1.products == info2.products && info1.columns == info2.columns);
  assert (least > tol && SMALLEST > tol, 'converged residuals preconditioned: %g, %g', ...
          least, SMALLEST);

  % held in single ('storage'): the handles get single blocks and fill
  % single ones (the start projected from a double block into the single
  % basis), and the vectors come back double, with the eigenvalues and the
  % residuals, read in double from the vectors returned, to what single
  % storage allows
  global CLASSES
  CLASSES = {};
  [V3, lambda3, info3] = block_eigensolver (@(X) noted_product (X, L, none), N, 4, 'tol', ...
                                            1e-6, 'blockSize', 7, 'storage', 'single', ...
                                            'startInto', @(Y) projected_sym_product (begin, ...
                                            speye (N), none, sparse (0, 0), Y, 1), ...
                                            'applyInto', @(X, Y, first) noted_into (X, Y, ...
                                            first, L, none), ...
                                            'preconditionInPlace', @(Y, first, w) ...
                                            scaled_in_place (Y, first, w, c));
  assert (info3.converged && isa (V3, 'double') && isa (lambda3, 'double'));
  assert (all (strcmp (CLASSES, 'single')) && numel (CLASSES) >= 2, strjoin (CLASSES));
  assert (all (abs (lambda3 - spectrum(1:4)) < 1e-6), 'single: %s', mat2str (lambda3, 12));
  B = L + tril (L, -1).';
  actual = sqrt (sum ((B * V3 - V3 .* lambda3.') .^ 2, 1));
  assert (all (actual < 2e-6), 'single: residuals %s', mat2str (actual, 3));
  assert (norm (V3.' * V3 - eye (4)) < 1e-6, 'single: not orthonormal');
  % below 30000 rows the vectors stay double
  [V4, lambda4] = block_eigensolver (apply, n, 8, 'tol', 1e-8, 'storage', 'single');
  [V5, lambda5] = block_eigensolver (apply, n, 8, 'tol', 1e-8);
  assert (isequal (V4, V5) && isequal (lambda4, lambda5), 'short rows in single');

  % driven to a tight tolerance (1e-8; rounding allows about 1e-10 here),
  % the steps become tiny and nearly dependent on the vectors: no spurious
  % Ritz value may come of it (one above the largest eigenvalue, as an
  % ill-conditioned basis gives), and the solve still converges, on several
  % spectra and starts
  for seed = 1:6
    rand ('state', seed);
    [Qs, ~] = qr (rand (200) - 0.5);
    spectrum = [1 - sort(rand(1, 6)) * 1e-3, linspace(0.99, -0.4, 194)]';
    B = Qs * diag (spectrum) * Qs';
    B = (B + B') / 2;
    [~, lambda, info] = block_eigensolver (@(X) B * X, 200, 5, 'tol', 1e-8, ...
                                           'start', rand (200, 8) - 0.5, 'maxIter', 2000);
    assert (info.converged, 'seed %d: no convergence', seed);
    assert (lambda(1) <= 1 + 1e-10 && all (abs (lambda - spectrum(1:5)) < 1e-10), ...
            'seed %d: %s', seed, mat2str (lambda', 12));
  end

  % the cap: a warning with the caller's identifier, and the best vectors
  lastwarn ('');
  printed = evalc (['[V, lambda, info] = block_eigensolver (apply, n, 8, ''tol'', 1e-12, ' ...
                    '''maxIter'', 3, ''name'', ''caller'');']);
  [~, id] = lastwarn ();
  assert (! isempty (strfind (printed, 'stopped after 3 iterations')));
  assert (strcmp (id, 'caller:notConverged'));
  assert (! info.converged && info.iterations == 3);
  % Ritz values never exceed the eigenvalues they approach
  assert (all (isfinite (V(:))) && all (lambda <= values(1:8) + 1e-12) && lambda(1) > 0.9);
  % past the accuracy rounding allows the residuals wander: the vectors
  % returned are the best found, and the residuals reported are theirs
  evalc (['[V, lambda, info] = block_eigensolver (apply, n, 4, ''tol'', 1e-18, ' ...
          '''maxIter'', 400);']);
  actual = sqrt (sum ((apply (V) - V .* lambda') .^ 2, 1)) / lambda(1);
  assert (! info.converged && max (info.residuals) < 1e-9);
  % the best block came before the last iteration: its product made again
  assert (info.products == info.iterations + 2);
  assert (all (abs (actual - info.residuals) <= 1e-3 * max (actual) + 1e-17), ...
          '%s against %s', mat2str (actual, 3), mat2str (info.residuals, 3));

  % refusals
  check_id (@() block_eigensolver (apply, n, n, 'name', 'caller'), 'caller:k');
  check_id (@() block_eigensolver (apply, n, 0), 'block_eigensolver:k');
  check_id (@() block_eigensolver (apply, n, 2.5), 'block_eigensolver:k');
  check_id (@() block_eigensolver (@(X) A * X(:, 1), n, 4), 'block_eigensolver:apply');
  check_id (@() block_eigensolver (@(X) A(1:end - 1, :) * X, n, 4), 'block_eigensolver:apply');
  check_id (@() block_eigensolver (@(X) complex (A * X, 1), n, 4), 'block_eigensolver:apply');
  check_id (@() block_eigensolver (@(X) (A * X) .* NaN, n, 4), 'block_eigensolver:notFinite');
  % one NaN or Inf in a later product, the rest of it finite: named with
  % that product's number
  global CALLS MATRIX
  MATRIX = A;
  for bad = [NaN, Inf, -Inf]
    CALLS = 0;
    check_error (@() block_eigensolver (@(X) spoiled_third_product (X, bad), n, 4), ...
                 'The operator returned NaN or Inf (product 3).');
  end
  check_id (@() block_eigensolver (apply, n, 4, 'start', rand (n - 1, 6)), ...
            'block_eigensolver:start');
  check_id (@() block_eigensolver (apply, n, 4, 'start', rand (n, 3)), ...
            'block_eigensolver:start');
end

function Y = counted_product (X)
  global CALLS MATRIX
  CALLS += 1;
  Y = MATRIX * X;
end

function Y = spoiled_third_product (X, bad)
  Y = counted_product (X);
  global CALLS
  if CALLS == 3
    Y(end, end) = bad;
  end
end

function [L, values] = rotated_diagonal (n)
% The lower triangle of Q'*diag(values)*Q, Q a product of plane rotations
% of disjoint pairs of coordinates (two entries a row): six eigenvalues
% within 1e-3 of 1, a gap, the rest down to -0.6.
  rand ('state', 5);
  values = [1 - [0 1 2 3 5 8] * 1e-4, linspace(0.9, -0.6, n - 6)]';
  order = randperm (n);
  i = order(1:2:end)';
  j = order(2:2:end)';
  t = 2 * pi * rand (numel (i), 1);
  Q = sparse ([i; i; j; j], [i; j; i; j], [cos(t); -sin(t); sin(t); cos(t)], n, n);
  L = tril (Q' * spdiags (values, 0, n, n) * Q);
end

function Y = scaled (R, c)
% A diagonal preconditioner, noting the shortest residual it is given.
  global SMALLEST
  SMALLEST = min ([SMALLEST, sqrt(sum (R .^ 2, 1))]);
  Y = c .* R;
end

function scaled_in_place (Y, first, w, c)
% The same on Y(:, first:first+w-1), in Y's own storage.
  global SMALLEST
  SMALLEST = min ([SMALLEST, sqrt(sum (double (Y(:, first:first + w - 1)) .^ 2, 1))]);
  broadcast_vector_op (Y(:, first:first + w - 1), cast (c, class (Y)), '.*', 'col');
end

function Y = noted_product (X, L, none)
% The product of a block, noting the class of the block given.
  global CLASSES
  CLASSES{end + 1} = class (X);
  Y = projected_sym_product (X, L, none, sparse (0, 0));
end

function noted_into (X, Y, first, L, none)
% The product written into Y's columns, noting the classes of X and Y.
  global CLASSES
  CLASSES(end + 1:end + 2) = {class(X), class(Y)};
  projected_sym_product (X, L, none, sparse (0, 0), Y, first);
end

