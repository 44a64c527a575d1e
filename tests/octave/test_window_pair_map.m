function test_window_pair_map ()
% window_pair_map (the 64-bit Octave build) against the list of all pairs
% (p, q), q >= p, inside the window, built in plain Octave; sampled lists
% against their properties; the messages; and the list passed unchanged to
% pixel_pair_weights in mode "F" giving the affinity matrix of an image.
  cases = {
  % size       radii     what
    3,         1,        'square, radius 1'
    [4 6],     [2 1],    'row and column radii'
    [6; 4],    [1; 3],   'column-vector inputs'
    [5 7],     0,        'identity'
    [5 1],     [2 4],    'one column'
    [1 6],     [3 2],    'one row'
    [4 3],     [-2 1],   'negative radius as 0'
    [4.8 3.2], [1.9 1],  'fractions truncated'
    [3 4],     [9 9],    'full lower triangle'
    [7 5],     [2 9 4],  'extra elements ignored'
  };
  for k = 1:rows (cases)
    [sz, radii, what] = cases{k, :};
    [rowIdx, starts] = window_pair_map (sz, radii);
    [eRows, eStarts] = window_reference (sz, radii);
    assert (strcmp (class (rowIdx), 'uint32') && strcmp (class (starts), 'uint32'), what);
    assert (isequal (double (rowIdx), eRows) && isequal (double (starts), eStarts), what);
  end

  % rates that do not sample give the whole list
  [eRows, eStarts] = window_reference ([6 5], 2);
  for third = {1, 3, Inf, NaN, zeros(0, 1)}
    [rowIdx, starts] = window_pair_map ([6 5], 2, third{1});
    assert (isequal (double (rowIdx), eRows) && isequal (double (starts), eStarts));
  end
  [rowIdx, starts] = window_pair_map ([6 5], 2, 0.3, 0.3);
  assert (isequal (double (rowIdx), eRows) && isequal (double (starts), eStarts));

  % sampled lists keep their shape
  nr = 15; nc = 12; ri = 2; ci = 3;
  [wRows, wStarts] = window_reference ([nr nc], [ri ci]);
  for rate = [0.1 0.5 0.9]
    [rowIdx, starts] = window_pair_map ([nr nc], [ri ci], rate);
    rowIdx = double (rowIdx); starts = double (starts);
    w = ceil (min (nr * nc, 2 * ri * ci + ri + ci + 1) * rate);
    assert (numel (starts), nr * nc + 1);
    assert (starts(end), numel (rowIdx));
    counts = diff (starts);
    assert (all (counts >= 1 & counts <= w));
    for p = 0:nr * nc - 1
      list = rowIdx(starts(p + 1) + 1:starts(p + 2));
      window = wRows(wStarts(p + 1) + 1:wStarts(p + 2));
      assert (list(1), p);
      assert (all (diff (list) > 0));
      assert (all (ismember (list, window)));
    end
  end

  % the messages, to the letter
  check_error (@() window_pair_map (3), 'Two input arguments required');
  check_error (@() call_three_outputs (), 'Too many output arguments.');
  check_id (@() window_pair_map (0, 1), 'window_pair_map:imageSize');
  check_id (@() window_pair_map ([], 1), 'window_pair_map:imageSize');
  check_id (@() window_pair_map (int32 (3), 1), 'window_pair_map:imageSize');
  check_id (@() window_pair_map (3, single (1)), 'window_pair_map:radii');
  check_id (@() window_pair_map (3, 1, 0), 'window_pair_map:rate');
  check_id (@() window_pair_map ([60000 30000], 1), 'window_pair_map:tooLarge');

  % end to end: the list, unchanged, is the pattern of the affinity matrix
  nr = 9; nc = 8; P = nr * nc;
  F = rand (P, 3);
  [rowIdx, starts] = window_pair_map ([nr nc], 2);
  W = pixel_pair_weights (rowIdx, starts, struct ('mode', 'F', 'F', F));
  i = double (rowIdx) + 1;
  j = repelem ((1:P)', diff (double (starts)));
  expected = sparse (i, j, exp (-sum ((F(i,:) - F(j,:)).^2, 2)), P, P);
  assert (issparse (W));
  assert (size (W), [P P]);
  assert (isequal (spones (W), spones (expected)));
  assert (full (W), full (expected), 1e-14);
end

% All (p, q) with q >= p, |row(q) - row(p)| <= ri and 0 <= col(q) - col(p)
% <= ci, column by column with ascending rows, 0-based.
function [rowIdx, starts] = window_reference (sz, radii)
  sz = fix (sz); radii = max (fix (radii), 0);
  if (numel (sz) == 1) sz = [sz sz]; end
  if (numel (radii) == 1) radii = [radii radii]; end
  nr = sz(1); P = nr * sz(2);
  [q, p] = ndgrid (0:P - 1, 0:P - 1);
  dr = mod (q, nr) - mod (p, nr);
  dc = floor (q / nr) - floor (p / nr);
  inside = q >= p & abs (dr) <= radii(1) & dc >= 0 & dc <= radii(2);
  [qi, ~] = find (inside);
  rowIdx = qi - 1;
  starts = [0; cumsum(sum (inside, 1))'];
end

function call_three_outputs ()
  [a, b, c] = window_pair_map (3, 1);
end
