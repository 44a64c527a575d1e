function test_projected_sym_product ()
% projected_sym_product (the Octave build) against P*W*P*x with
% P = I - A*((A'*A)\A') and R from Octave's economy qr(A, 0), including no
% constraints, x in the span of A, the block form against P*W*P*X and
% against the vector calls on its columns, the form that writes into columns
% of Y, and the inputs it refuses; single x and Y (check_single).
  rand ('state', 8);
  for sz = {[50 1], [120 4], [300 20]}
    n = sz{1}(1); k = sz{1}(2);
    W = sprand (n, n, 10 / n); W = W + W' + speye (n);
    A = sprand (n, k, 0.2) + sparse (1:k, 1:k, 1, n, k);
    R = qr (A, 0);
    P = eye (n) - A * ((A' * A) \ A');
    x = rand (n, 1) - 0.5;
    what = sprintf ('n = %d, k = %d', n, k);
    y = projected_sym_product (x, tril (W), A, R);
    assert (isequal (size (y), [n 1]), what);
    expected = P * W * P * x;
    assert (norm (y - expected, inf) < 1e-10 * (1 + norm (expected, inf)), what);
    assert (norm (A' * y, inf) < 1e-10 * (1 + norm (y, inf)), what);
    % x in the span of A is projected away
    assert (norm (projected_sym_product (full (A * rand (k, 1)), tril (W), A, R), inf) < 1e-10, what);
    for b = [2 5 17]
      X = rand (n, b) - 0.5;
      Y = projected_sym_product (X, tril (W), A, R);
      assert (isequal (size (Y), [n b]), '%s, b = %d', what, b);
      expected = P * W * P * X;
      assert (norm (Y - expected, inf) < 1e-10 * (1 + norm (expected, inf)), ...
              '%s, b = %d', what, b);
      for j = 1:b
        assert (isequal (Y(:, j), projected_sym_product (X(:, j), tril (W), A, R)), ...
                '%s, b = %d, column %d', what, b, j);
      end
    end
  end
  % no constraints, two columns
  X = rand (n, 2);
  assert (projected_sym_product (X, tril (W), sparse (n, 0), sparse (0, 0)), W * X, ...
          1e-12 * norm (W * X, inf));
  % other shapes are one vector, read flat
  assert (projected_sym_product (reshape (X, n, 1, 2), tril (W), A, R), ...
          projected_sym_product (X(:, 1), tril (W), A, R));
  check_error (@() projected_sym_product (zeros (n, 0), tril (W), A, R), ...
               sprintf (['x (input 1) must hold at least %d values, as many as W (input 2) ' ...
                         'has rows; got 0.'], n));
  % no constraints: the plain symmetric product
  y0 = projected_sym_product (x, tril (W), sparse (n, 0), sparse (0, 0));
  assert (y0, W * x, 1e-12 * norm (W * x, inf));

  L = tril (W);
  check_id (@() projected_sym_product (x, L, A), 'projected_sym_product:nargin');
  check_id (@() projected_sym_product (x, full (L), A, R), 'projected_sym_product:input');
  check_id (@() projected_sym_product (x, L, full (A), R), 'projected_sym_product:input');
  check_error (@() projected_sym_product (int32 (x), L, A, R), ...
               'x (input 1) must be a full double or single array.');
  check_error (@() projected_sym_product (complex (single (x)), L, A, R), ...
               'x (input 1) must be a full real double or single array.');
  check_id (@() projected_sym_product (x(1:end-1), L, A, R), 'projected_sym_product:size');
  check_id (@() projected_sym_product (x, L, A(1:end-1, :), R), 'projected_sym_product:size');
  % the non-economy factor is n x k
  check_id (@() projected_sym_product (x, L, A, qr (A)), 'projected_sym_product:size');
  check_id (@() projected_sym_product (x, L, A, R'), 'projected_sym_product:triangular');

  % written into columns of Y: the bits of the result, the other columns kept
  for b = [1 5]
    X = rand (n, b) - 0.5;
    Y = rand (n, b + 3);
    kept = Y;
    projected_sym_product (X, L, A, R, Y, 3);
    assert (isequal (Y(:, 3:b + 2), projected_sym_product (X, L, A, R)), 'into Y, b = %d', b);
    assert (isequal (Y(:, [1 2 b + 3]), kept(:, [1 2 b + 3])), 'into Y, b = %d: others', b);
  end
  check_id (@() projected_sym_product (X, L, A, R, Y), 'projected_sym_product:nargin');
  check_id (@() projected_sym_product (X, L, A, R, Y, 5), 'projected_sym_product:size');
  check_id (@() projected_sym_product (X, L, A, R, Y(1:end - 1, :), 1), 'projected_sym_product:size');
  check_id (@() projected_sym_product (X, L, A, R, int32 (Y), 1), 'projected_sym_product:input');
  check_id (@() projected_sym_product (X, L, A, R, complex (single (Y)), 1), ...
            'projected_sym_product:input');
  % X the very columns written, a slice of Y (in place: the same bits), and
  % X overlapping them otherwise (refused, Y untouched)
  Y = rand (n, 6);
  want = projected_sym_product (Y(:, 2:4) + 0, L, A, R);
  into_slice (Y, L, A, R, 2:4, 2);
  assert (isequal (Y(:, 2:4), want), 'in place on a slice');
  kept = Y + 0;
  check_id (@() into_slice (Y, L, A, R, 2:4, 3), 'projected_sym_product:shared');
  check_id (@() into_slice (Y, L, A, R, 2:4, 1), 'projected_sym_product:shared');
  assert (isequal (Y, kept), 'refused, yet written');

  % single x and Y, on these constraints (rows in several) and on disjoint
  % ones, with W and with the identity
  D = sparse (1:n, mod (0:n - 1, 5) + 1, 0.5 + rand (n, 1), n, 5);
  RD = qr (D, 0);
  for c = {{A, R, 'shared'}, {D, RD, 'disjoint'}}
    check_single (W, c{1}{1}, c{1}{2}, c{1}{3});
    check_single (speye (n), c{1}{1}, c{1}{2}, [c{1}{3} ', identity']);
  end
end

function check_single (W, A, R, what)
% Single x and Y: a single result near P*W*P*x on the values x holds (within
% a few roundings of the values that meet in each), each block column the
% bits of the vector call; a single x into a double Y the bits of the double
% call; into a single Y, from single and from double columns, and in place on
% a slice of a single Y, the bits of the call returned; a slice overlapping
% the columns written otherwise refused.
  n = rows (W);
  L = tril (W);
  P = eye (n) - A * ((A' * A) \ A');
  bound = @(x, y) 8 * eps ('single') * (norm (y) + norm (W, 1) * norm (x));
  for b = [1 4 13]
    at = sprintf ('%s, b = %d', what, b);
    X = single (rand (n, b) - 0.5);
    Y = projected_sym_product (X, L, A, R);
    assert (isa (Y, 'single') && isequal (size (Y), [n b]), at);
    expected = P * W * P * double (X);
    for j = 1:b
      assert (norm (double (Y(:, j)) - expected(:, j), inf) <= bound (X(:, j), expected(:, j)), ...
              '%s, column %d', at, j);
      assert (isequal (Y(:, j), projected_sym_product (X(:, j), L, A, R)), '%s, column %d', at, j);
    end
    Z = zeros (n, b + 2);
    projected_sym_product (X, L, A, R, Z, 2);
    assert (isequal (Z(:, 2:b + 1), projected_sym_product (double (X), L, A, R)), ...
            '%s, into double Y', at);
    Z = single (Z);
    projected_sym_product (X, L, A, R, Z, 3);
    assert (isa (Z, 'single') && isequal (Z(:, 3:b + 2), Y), '%s, into single Y', at);
    projected_sym_product (double (X), L, A, R, Z, 1);
    for j = 1:b
      z = single (zeros (n, 1));
      projected_sym_product (double (X(:, j)), L, A, R, z, 1);
      assert (isequal (Z(:, j), z), '%s, double into single Y, column %d', at, j);
    end
    S = [single(rand(n, 1)), X, single(rand(n, 1))];
    into_slice (S, L, A, R, 2:b + 1, 2);
    assert (isequal (S(:, 2:b + 1), Y), '%s, in place on a slice', at);
    kept = S + 0;
    check_id (@() into_slice (S, L, A, R, 2:b + 1, 3), 'projected_sym_product:shared');
    check_id (@() into_slice (S, L, A, R, 2:b + 1, 1), 'projected_sym_product:shared');
    assert (isequal (S, kept), '%s, refused, yet written', at);
  end
end

function into_slice (Y, L, A, R, columns, first)
% Y(:, columns), a slice sharing Y's storage, written into Y from column
% first: in the caller's Y too, as an in-place call does.
  projected_sym_product (Y(:, columns), L, A, R, Y, first);
end
