function test_label_block_sums ()
% label_block_sums (the Octave build) against the product of the sparse
% indicator matrix with X, sparse (1:M, labels, 1, M, N)' * X, on random
% labels, with labels that no row carries, and the errors.
  rand ('seed', 2); randn ('seed', 2);
  for sz = {[1 1], [5 2], [100 6], [2000 20], [30 40]}
    M = sz{1}(1); N = sz{1}(2);
    labels = randi (N, M, 1);
    X = randn (M, N);
    S = label_block_sums (int32 (labels), X);
    expected = full (sparse (1:M, labels, 1, M, N)' * X);
    what = sprintf ('%d x %d', M, N);
    assert (strcmp (class (S), 'double') && isreal (S) && ! issparse (S), what);
    assert (isequal (size (S), [N N]), what);
    assert (S, expected, 1e-12 * max (1, max (abs (expected(:)))));
  end

  % the worked cases
  assert (label_block_sums (int32 ([1; 2; 1]), [1 2; 3 4; 5 6]), [6 8; 3 4]);
  X = magic (4);
  assert (label_block_sums (int32 (ones (4, 1)), X), [sum(X); zeros(3, 4)]);
  assert (label_block_sums (int32 ([4 4 1 4]), X)([2 3], :), zeros (2, 4));
  assert (label_block_sums (zeros (0, 1, 'int32'), zeros (0, 3)), zeros (3));

  check_id (@() label_block_sums (int32 (1)), 'label_block_sums:nargin');
  check_id (@() label_block_sums ([1; 2; 1], X(1:3, 1:2)), 'label_block_sums:labels');
  check_id (@() label_block_sums (int32 ([1; 2; 1]), single (X(1:3, 1:2))), 'label_block_sums:input');
  check_id (@() label_block_sums (int32 ([1; 2]), X(1:3, 1:2)), 'label_block_sums:labelCount');
  check_id (@() label_block_sums (int32 ([1; 3; 1]), X(1:3, 1:2)), 'label_block_sums:labelRange');
  check_id (@() label_block_sums (int32 ([1; 0; 1]), X(1:3, 1:2)), 'label_block_sums:labelRange');
end
