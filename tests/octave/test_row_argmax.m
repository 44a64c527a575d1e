function test_row_argmax ()
% row_argmax (the Octave build) against [~, i] = max (X, [], 2) on random
% matrices full of ties, its own NaN rule (a NaN never wins, a leading NaN
% stays), the shape and class of the result, and the errors.
  rand ('seed', 1);
  for sz = {[1 1], [1 7], [9 1], [50 4], [301 20], [1000 3]}
    M = sz{1}(1); N = sz{1}(2);
    X = randi (4, M, N) - 2;              % few values: ties in most rows
    idx = row_argmax (X);
    [~, expected] = max (X, [], 2);
    what = sprintf ('%d x %d', M, N);
    assert (strcmp (class (idx), 'int32') && isreal (idx), what);
    assert (isequal (size (idx), [M 1]), what);
    assert (isequal (double (idx), expected), what);
    % with scores of real eigenvectors as well
    Y = randn (M, N);
    [~, expected] = max (Y, [], 2);
    assert (isequal (double (row_argmax (Y)), expected), what);
  end

  % the worked cases; Octave's max skips NaN, row_argmax does not
  assert (row_argmax ([1 3 2; 5 5 0]), int32 ([2; 1]));
  assert (row_argmax ([NaN 7 9; 4 NaN 9; NaN NaN NaN]), int32 ([1; 3; 1]));
  assert (row_argmax ([-Inf -Inf; 0 Inf]), int32 ([1; 2]));
  assert (size (row_argmax (zeros (0, 3))), [0 1]);
  assert (class (row_argmax (zeros (0, 3))), 'int32');
  assert (row_argmax (reshape (1:8, 2, 2, 2)), int32 ([4; 4]));

  check_id (@() row_argmax (), 'row_argmax:nargin');
  check_id (@() row_argmax (zeros (3, 0)), 'row_argmax:noColumns');
  check_id (@() row_argmax (single ([1 2])), 'row_argmax:input');
  check_id (@() row_argmax (int32 ([1 2])), 'row_argmax:input');
  check_id (@() row_argmax ([1 2i]), 'row_argmax:input');
  check_id (@() row_argmax (sparse ([1 2])), 'row_argmax:input');
end
