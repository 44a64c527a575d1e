function test_pixel_pair_weights ()
% Every mode of pixel_pair_weights against the same weights computed in plain
% Octave: mode "F" on a random lower-triangle pattern, for int32 and uint32
% patterns; the others on random images and window patterns of
% window_pair_map, the contour walk by contour_reference ("IC" exactly, the
% formulas with exp and sqrt to a tight relative tolerance).
  rand ('seed', 3);
  n = 60;
  d = 3;
  A = tril (sprand (n, n, 0.2) + speye (n));
  [i, j] = find (A);                      % column by column, rows ascending
  counts = accumarray (j, 1, [n 1]);
  starts = [0; cumsum(counts)];
  F = randn (n, d);
  expected = sparse (i, j, exp (-sum ((F(i,:) - F(j,:)).^2, 2)), n, n);
  for cls = {'int32', 'uint32'}
    W = pixel_pair_weights (cast (i - 1, cls{1}), cast (starts, cls{1}), ...
                            struct ('mode', 'F', 'F', F));
    assert (issparse (W));
    assert (size (W), [n n]);
    assert (nnz (W), numel (i));
    assert (full (W), full (expected), 1e-14);
    % the matrix is sound for later operations
    x = randn (n, 1);
    assert (W * x, expected * x, 1e-12);
  end

  % the documented two-pixel example
  W = pixel_pair_weights (int32 ([0 1 1]'), int32 ([0 2 3]'), struct ('mode', 'F', 'F', [0; 2]));
  assert (full (W), [1 0; exp(-4) 1], 1e-15);

  % errors end the call with the system's texts
  check_error (@() pixel_pair_weights (int32 (0), int32 ([0 1]), struct ('mode', 'f', 'F', 1)), 'wrong input');
  check_error (@() pixel_pair_weights (int32 (0), int32 ([0 1]), struct ('F', 1)), ...
               'No such field in input array (input #1)');
  check_id (@() pixel_pair_weights (int32 ([1 0 1]'), int32 ([0 2 3]'), struct ('mode', 'F', 'F', [0; 1])), ...
            'pixel_pair_weights:rowOrder');

  test_contour_modes ();
  test_histogram_modes ();
  test_located_modes ();
end

% The entries of the pattern as 0-based (i, j) column vectors, in storage order.
function [i, j] = pattern_pairs (rows, starts)
  i = double (rows(:));
  j = repelem ((0:numel (starts) - 2)', diff (double (starts(:))));
end

% The pattern filled with the values v (one per entry, in storage order).
function W = filled (rows, starts, v)
  [i, j] = pattern_pairs (rows, starts);
  n = numel (starts) - 1;
  W = sparse (i + 1, j + 1, v, n, n);
end

function test_contour_modes ()
  rand ('seed', 11); randn ('seed', 11);
  nr = 13; nc = 17;
  % Radius 7 reaches pairs whose walk depends on its direction and on the
  % repeated addition (a rounded half), so the exact comparison sees both.
  [rows, starts] = window_pair_map ([nr nc], 7);
  [i, j] = pattern_pairs (rows, starts);
  for planes = [1 2]
    emag = rand (nr, nc, planes);
    ephase = randi (3, nr, nc, planes);        % few labels: crossings and runs
    ephase(rand (size (ephase)) < 0.05) = NaN;
    for isPhase = [1 0]
      o = struct ('mode', 'IC', 'emag', emag, 'ephase', ephase, 'isPhase', isPhase);
      W = pixel_pair_weights (rows, starts, o);
      c = contour_reference (i, j, emag, ephase, isPhase);
      w = exp (-(c .* c));
      w(i == j) = 1;
      assert (nnz (W), numel (i));
      assert (full (W), full (filled (rows, starts, w)));   % exactly
    end
  end
  % The walk runs from the column node: the full pattern, both triangles.
  A = filled (rows, starts, 1); A = A + tril (A, -1)';
  [ai, aj] = find (A);
  full_starts = int32 ([0; cumsum(accumarray (aj, 1, [nr*nc 1]))]);
  full_rows = int32 (ai - 1);
  o.isPhase = 1;
  W = pixel_pair_weights (full_rows, full_starts, o);
  c = contour_reference (ai - 1, aj - 1, emag, ephase, 1);
  w = exp (-(c .* c)); w(ai == aj) = 1;
  assert (full (W), full (sparse (ai, aj, w, nr * nc, nr * nc)));
  check_id (@() pixel_pair_weights (rows, starts, setfield (o, 'ephase', ephase(:, 1:end-1, :))), ...
            'pixel_pair_weights:sizeMismatch');
  check_error (@() pixel_pair_weights (rows, starts, rmfield (o, 'isPhase')), ...
               'No such field in input array (input #1)');
end

% exp(-d2 * 2m / (m - 2c)) with m = -max of the end magnitudes, evaluated as
% the plug-in's formula reads.
function w = histogram_formula (d2, c, ma, mb)
  m = min (-ma, -mb);
  w = exp (-(d2 .* ((m + m) ./ ((-c) + (-c) + m))));
end

function test_histogram_modes ()
  rand ('seed', 12);
  nr = 9; nc = 11; bins = 4;
  hist = rand (nr, nc);
  ephase = randi (2, nr, nc);
  % Nodes on a 5 x 6 grid, each mapped to a random pixel.
  [rows, starts] = window_pair_map ([5 6], 2);
  [i, j] = pattern_pairs (rows, starts);
  n = 30;
  map = randi (nr * nc, n, 1);
  F = rand (n, 1, bins);
  Fm = reshape (F, n, bins);
  o = struct ('mode', 'hist', 'F', F, 'hist', hist, 'map', int32 (map), 'ephase', ephase, 'isPhase', 1);
  W = pixel_pair_weights (rows, starts, o);
  d2 = sum ((Fm(i + 1, :) - Fm(j + 1, :)) .^ 2, 2);
  a = map(i + 1) - 1; b = map(j + 1) - 1;
  c = contour_reference (a, b, hist, ephase, 1);
  w = histogram_formula (d2, c, hist(a + 1), hist(b + 1));
  w(i == j) = 1;
  assert (full (W), full (filled (rows, starts, w)), -1e-13);
  assert (o.map, int32 (map));                     % the caller's map is kept

  % "multiscale_hist": histograms at "location" in planes of numel (map) values.
  planeSize = numel (map);
  location = randi (planeSize, n, 1);
  F = rand (planeSize, 1, bins);
  Fm = reshape (F, planeSize, bins);
  o = struct ('mode', 'multiscale_hist', 'F', F, 'hist', hist, 'map', map, 'ephase', ephase, ...
              'isPhase', 1, 'location', location);
  W = pixel_pair_weights (rows, starts, o);
  d2 = sum ((Fm(location(i + 1), :) - Fm(location(j + 1), :)) .^ 2, 2);
  w = histogram_formula (d2, c, hist(a + 1), hist(b + 1));
  w(i == j) = 1;
  assert (full (W), full (filled (rows, starts, w)), -1e-13);

  check_id (@() pixel_pair_weights (rows, starts, setfield (o, 'map', map(1:end-1))), ...
            'pixel_pair_weights:indexCount');
  check_id (@() pixel_pair_weights (rows, starts, setfield (o, 'location', location + planeSize)), ...
            'pixel_pair_weights:indexRange');
end

function test_located_modes ()
  rand ('seed', 13);
  nr = 8; nc = 10; d = 3;
  emag = rand (nr, nc);
  ephase = randi (3, nr, nc);
  F = rand (nr, nc, d);
  Fm = reshape (F, nr * nc, d);
  [rows, starts] = window_pair_map ([6 7], 2);
  [i, j] = pattern_pairs (rows, starts);
  n = 42;
  location = randi (nr * nc, n, 1);
  a = location(i + 1) - 1; b = location(j + 1) - 1;
  c = contour_reference (a, b, emag, ephase, 1);
  wIC = exp (-(c .* c));
  wF = exp (-sum ((Fm(a + 1, :) - Fm(b + 1, :)) .^ 2, 2));
  mixed = sqrt (wF .* wIC) + 0.1 * wIC;
  o = struct ('mode', 'multiscale', 'emag', emag, 'ephase', ephase, 'isPhase', 1, 'F', F, ...
              'location', int32 (location));
  expect = {mixed, wF, wIC, mixed, zeros(size (i))};
  mode2 = {'', 'F', 'IC', 'mixed', 'hist'};
  for k = 1:numel (mode2)
    if (k > 1)
      o.mode = 'multiscale_option';
      o.mode2 = mode2{k};
    end
    w = expect{k};
    w(i == j) = 1;
    W = pixel_pair_weights (rows, starts, o);
    assert (nnz (W) <= numel (i));   % the zeros of "hist" stay stored entries
    assert (full (W), full (filled (rows, starts, w)), -1e-13);
  end
  % Octave drops the stop's final line feed from the message.
  check_error (@() pixel_pair_weights (rows, starts, setfield (o, 'mode2', 'Mixed')), ...
               "in file 'affinity/Affinity_multiscale_option.cpp'");
  check_id (@() pixel_pair_weights (rows, starts, setfield (setfield (o, 'mode2', 'mixed'), 'F', F(:, 2:end, :))), ...
            'pixel_pair_weights:sizeMismatch');
end
