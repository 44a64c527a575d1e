function test_block_combine ()
% block_combine (the Octave build) against Octave's A*K, with an output and
% in place, where the input variable (and any variable sharing its data) is
% overwritten; a K that is A itself; the empty sizes and the refused inputs.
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

  assert (block_combine ([1 2; 3 4; 5 6], [1 0; 1 1]), [3 2; 7 4; 11 6]);
  assert (block_combine (ones (4, 0), ones (0, 3)), zeros (4, 3));
  assert (size (block_combine (ones (0, 3), ones (3, 2))), [0 2]);

  check_id (@() block_combine (), 'block_combine:nargin');
  check_id (@() block_combine (ones (3)), 'block_combine:nargin');
  check_id (@() block_combine (ones (3, 2), ones (3, 2)), 'block_combine:size');
  T = ones (3, 2);
  check_id (@() block_combine (T, ones (2, 3)), 'block_combine:size');
  check_id (@() block_combine (single (ones (3, 2)), ones (2)), 'block_combine:input');
  check_id (@() block_combine (ones (3, 2), sparse (ones (2))), 'block_combine:input');
  check_id (@() block_combine (complex (ones (3, 2), 1), ones (2)), 'block_combine:input');
end
