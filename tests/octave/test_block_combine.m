function test_block_combine ()
% block_combine (the Octave build) against Octave's A*K, with an output, in
% place and added into columns of Y, where the input variable (and any
% variable sharing its data) is overwritten; a K that is A or Y itself;
% single blocks against the double call rounded once, in place on a range
% of columns of a single array too; the empty sizes and the refused inputs.
  rand ('state', 17);
  rel = @(a, b) norm (a - b, 'fro') / max (norm (b, 'fro'), realmin);
  sizes = [1 1 1; 50 4 3; 333 7 9; 5000 36 24; 20001 13 13];
  for s = sizes'
    A = rand (s(1), s(2)) - 0.5;
    K = rand (s(2), s(3)) - 0.5;
    kept = A;
    Y = block_combine (A, K);
    assert (size (Y), [s(1) s(3)]);
    assert (rel (Y, A * K) < 1e-12, 'A*K, %d x %d and %d', s);
    assert (isequal (A, kept));
  end

  % in place: A(:, 1:r) = A(:, 1:p) * K, the other columns kept; the copy
  % that shares A's data changes too
  A = rand (200, 8) - 0.5;
  K = rand (5, 6) - 0.5;
  expected = A;
  expected(:, 1:6) = A(:, 1:5) * K;
  shared = A;
  Y = block_combine (A(:, 1:5), K);
  block_combine (A, K);
  assert (isequal (A(:, 1:6), Y));
  assert (rel (A, expected) < 1e-12);
  assert (isequal (A(:, 7:8), expected(:, 7:8)));
  assert (isequal (shared, A));
  % K on A's own data is read as it was
  S = rand (6, 6);
  expected = S * S;
  block_combine (S, S);
  assert (rel (S, expected) < 1e-12);

  % added into columns of Y: Y(:, first:first+r-1) + A(:, 1:p)*K, the other
  % columns kept, with the bits of the sum that A*K alone gives; Y another
  % array, then A itself (the columns read and written across each other),
  % and a K that is Y
  for s = [1 1 1 1; 50 4 3 2; 20001 13 12 7]'
    A = rand (s(1), s(2)) - 0.5;
    K = rand (s(2) - 1 + (s(2) == 1), s(3)) - 0.5;
    Y = rand (s(1), s(3) + s(4)) - 0.5;
    expected = Y;
    columns = s(4):s(4) + s(3) - 1;
    expected(:, columns) = Y(:, columns) + block_combine (A(:, 1:rows (K)), K);
    shared = Y;
    block_combine (A, K, Y, s(4));
    assert (isequal (Y, expected), 'added, %d x %d, first %d', s([1 2 4]));
    assert (isequal (shared, Y));
  end
  A = rand (300, 10) - 0.5;
  K = rand (6, 6) - 0.5;
  expected = A;
  expected(:, 3:8) = A(:, 3:8) + A(:, 1:6) * K;
  block_combine (A, K, A, 3);
  assert (rel (A, expected) < 1e-12);
  S = rand (5, 5);
  expected = S + S * S;
  block_combine (S, S, S, 1);
  assert (rel (S, expected) < 1e-12);

  % single A: every value the double call's on the values A holds, rounded
  % once to single, with an output, in place, added into another single Y
  % (the double sum of Y's value and the product, rounded once) and into A
  % itself at its last r columns (apart from the columns read, or across
  % them); K double or single
  for s = [0 4 4 1; 1 2 1 1; 1 13 13 4; 70 8 4 4; 130 13 4 13; 20001 26 13 13]'
    n = s(1); c = s(2); p = s(3); r = s(4);
    A = single (rand (n, c) - 0.5);
    for k = {rand(p, r) - 0.5, single(rand(p, r) - 0.5)}
      K = k{1};
      product = block_combine (double (A(:, 1:p)), double (K));
      what = sprintf ('%d x %d A, %d x %d %s K', s, class (K));
      Y = block_combine (A(:, 1:p), K);
      assert (isa (Y, 'single') && isequal (Y, single (product)), '%s, output', what);
      B = A + 0;
      expected = B;
      expected(:, 1:r) = single (product);
      block_combine (B, K);
      assert (isequal (B, expected), '%s, in place', what);
      Y = single (rand (n, r + 2) - 0.5);
      expected = Y;
      expected(:, 2:r + 1) = single (double (Y(:, 2:r + 1)) + product);
      block_combine (A, K, Y, 2);
      assert (isequal (Y, expected), '%s, added into Y', what);
      B = A + 0;
      expected = B;
      expected(:, c - r + 1:c) = single (double (B(:, c - r + 1:c)) + product);
      block_combine (B, K, B, c - r + 1);
      assert (isequal (B, expected), '%s, added into A', what);
    end
  end
  % in place on a range of columns of a single array, which Octave hands over
  % in the array's own storage: those columns change, the others are kept
  S = single (rand (5000, 12) - 0.5);
  K = rand (6, 4) - 0.5;
  expected = S;
  expected(:, 3:6) = single (block_combine (double (S(:, 3:8)), K));
  block_combine (S(:, 3:8), K);
  assert (isequal (S, expected));
  % a single K that is the single array written is read as it was
  S = single (rand (6, 6));
  expected = single (block_combine (double (S), double (S)));
  block_combine (S, S);
  assert (isequal (S, expected));

  assert (block_combine ([1 2; 3 4; 5 6], [1 0; 1 1]), [3 2; 7 4; 11 6]);
  assert (block_combine (ones (4, 0), ones (0, 3)), zeros (4, 3));
  assert (size (block_combine (ones (0, 3), ones (3, 2))), [0 2]);

  check_id (@() block_combine (), 'block_combine:nargin');
  check_id (@() block_combine (ones (3)), 'block_combine:nargin');
  check_id (@() block_combine (ones (3, 2), ones (3, 2)), 'block_combine:size');
  T = ones (3, 2);
  check_id (@() block_combine (T, ones (2, 3)), 'block_combine:size');
  check_id (@() block_combine (complex (single (ones (3, 2)), 1), ones (2)), 'block_combine:input');
  check_id (@() block_combine (ones (3, 2), sparse (ones (2))), 'block_combine:input');
  check_id (@() block_combine (complex (ones (3, 2), 1), ones (2)), 'block_combine:input');
  check_id (@() block_combine (ones (3, 2), ones (2), ones (3, 2)), 'block_combine:nargin');
  try
    Y = block_combine (ones (3, 2), ones (2), ones (3, 2), 1);
    error ('no error raised with an output of the added form');
  catch err
    assert (err.identifier, 'block_combine:nargin');
  end
  check_id (@() block_combine (ones (3, 2), ones (2), ones (2, 2), 1), 'block_combine:size');
  check_id (@() block_combine (ones (3, 2), ones (2), ones (3, 4), 4), 'block_combine:size');
  check_id (@() block_combine (ones (3, 2), ones (3, 1), ones (3, 4), 1), 'block_combine:size');
  check_id (@() block_combine (ones (3, 2), ones (2), single (ones (3, 2)), 1), ...
            'block_combine:input');
  check_id (@() block_combine (single (ones (3, 2)), ones (2), ones (3, 2), 1), ...
            'block_combine:input');
end
