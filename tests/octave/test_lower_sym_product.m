function test_lower_sym_product ()
% lower_sym_product (the Octave build, 64-bit indices) against Octave's own
% W*x on random symmetric sparse matrices given by their lower triangle, the
% block form against W*X and against the vector calls on its columns, the
% shapes that take it, the empty and diagonal cases, and the messages for
% inputs it refuses.
  rand ('state', 7);
  for n = [1 2 10 200 1000]
    W = sprand (n, n, min (1, 8 / n));
    W = W + W' + spdiags (rand (n, 1) .* (rand (n, 1) > 0.3), 0, n, n);
    x = rand (n, 1) - 0.5;
    L = tril (W);
    what = sprintf ('n = %d', n);
    y = lower_sym_product (x, L);
    assert (isequal (size (y), [n 1]), what);
    assert (! issparse (y) && isreal (y), what);
    assert (y, W * x, 1e-12 * (1 + norm (W * x, inf)));
    assert (lower_sym_product (x', L), y, 0);
    assert (lower_sym_product ([x; 4; 5], L), y, 0);
    for b = [2 3 17]
      X = rand (n, b) - 0.5;
      Y = lower_sym_product (X, L);
      if (n == 1)
        assert (Y, full (W * X(1)), 0);          % a row: one vector
        continue;
      end
      assert (isequal (size (Y), [n b]), '%s, b = %d', what, b);
      assert (! issparse (Y) && isreal (Y));
      assert (Y, W * X, 1e-12 * (1 + norm (W * X, inf)));
      for j = 1:b
        assert (isequal (Y(:, j), lower_sym_product (X(:, j), L)), ...
                '%s, b = %d, column %d', what, b, j);
      end
    end
  end
  % every shape but n x b is one vector, read flat
  W = sparse ([2 1 0; 1 3 4; 0 4 5]);
  X = reshape (1:12, 3, 2, 2);
  assert (lower_sym_product (X(:, :, 1), tril (W)), W * X(:, :, 1));
  assert (lower_sym_product (X, tril (W)), W * [1; 2; 3]);
  assert (lower_sym_product (reshape (1:10, 2, 5), tril (W)), W * [1; 2; 3]);
  assert (lower_sym_product (reshape (1:8, 4, 2), tril (W)), W * [1; 2; 3]);
  assert (lower_sym_product (complex ([1 2; 3 4; 5 6], 1), tril (W)), W * [1 2; 3 4; 5 6]);
  assert (size (lower_sym_product (zeros (0, 3), sparse (0, 0))), [0 1]);
  check_error (@() lower_sym_product (zeros (3, 0), tril (W)), ...
               'x (input 1) must hold at least 3 values, as many as W (input 2) has rows; got 0.');
  assert (lower_sym_product (zeros (0, 1), sparse (0, 0)), zeros (0, 1));
  assert (lower_sym_product ([1; 2; 3], sparse (3, 3)), zeros (3, 1));
  assert (lower_sym_product ([1; 2; 3], spdiags ([2; 0; -1], 0, 3, 3)), [2; 0; -3]);

  file = '"operators/lower_sym_product.cpp": ';
  L = sparse ([2 0; 1 3]);
  check_error (@() lower_sym_product (int32 ([1; 2]), L), ...
               [file 'input array is not a double (input #1)']);
  check_error (@() lower_sym_product ([1; 2], full (L)), ...
               [file 'Invalid non-sparse input (input #1)']);
  check_error (@() lower_sym_product ([1; 2], L > 0), ...
               [file 'input array is not a double (input #1)']);
  check_id (@() lower_sym_product ([1; 2]), 'lower_sym_product:nargin');
  check_id (@() lower_sym_product (1, L), 'lower_sym_product:size');
  check_id (@() lower_sym_product ([1; 2; 3], sparse (3, 2)), 'lower_sym_product:size');
  check_id (@() lower_sym_product (sparse ([1; 2]), L), 'lower_sym_product:input');
end
