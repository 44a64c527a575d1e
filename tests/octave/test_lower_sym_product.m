function test_lower_sym_product ()
% lower_sym_product (the Octave build, 64-bit indices) against Octave's own
% W*x on random symmetric sparse matrices given by their lower triangle, the
% empty and diagonal cases, and the messages for inputs it refuses.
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
  end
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
