function test_coarse_to_fine_fit ()
% coarse_to_fine_fit and tile_sweep_fit (the Octave builds) against one sweep
% written in plain Octave (sweep_reference.m), in mode 1 at several grid
% sizes and in mode 0, with the summary line each prints; X is left
% unchanged; and the errors for inputs outside the contract.
  rand ('seed', 5);
  rows = 9; cols = 7; K = 3; P = rows * cols;
  X = rand (rows, cols, K); X = X ./ sum (X, 3);
  A = rand (rows, cols, K);
  W = rand (4, K, P);
  V = 0.5 + rand (2, K);
  X0 = X;
  for c = {[3 1], [2 1], [2.5 1], [1 1], [0 1], [-1 1], [2 0], [1 0], [1 2]}
    power = c{1}(1); mode = c{1}(2);
    what = sprintf ('power %g, mode %g', power, mode);
    [Yr, accepted, total] = sweep_reference (power, [rows cols], X, A, W, V, K, mode);
    Y = [];
    printed = evalc ('Y = coarse_to_fine_fit (power, [rows cols], X, A, W, V, K, mode);');
    assert (isequal (size (Y), [P K]), what);
    assert (max (abs (Y(:) - Yr(:))) < 1e-12, what);
    line = sprintf ('Pass on grid size 2to%f: %d out of %d total grids optimized\n', ...
                    power, accepted, total);
    assert (numel (printed) >= numel (line) && strcmp (printed(end - numel (line) + 1:end), line), ...
            [what ': ' printed]);
    assert (isequal (X, X0), what);
    printed2 = evalc ('Y2 = tile_sweep_fit (power, [rows cols], X, A, W, V, K, mode);');
    assert (isequal (Y2, Y) && strcmp (printed2, printed), what);
  end
  % mode 1 writes every block: every pixel ends on the simplex
  [~, Y] = evalc ('coarse_to_fine_fit (1, [rows cols], X, A, W, V, K, 1)');
  assert (max (abs (sum (Y, 2) - 1)) < 1e-12);

  args = {1, [rows cols], X, A, W, V, K, 0};
  check_id (@() coarse_to_fine_fit (args{1:7}), 'coarse_to_fine_fit:nargin');
  check_id (@() coarse_to_fine_fit (args{1:2}, single (X), args{4:8}), 'coarse_to_fine_fit:input');
  check_id (@() coarse_to_fine_fit (args{1}, rows, args{3:8}), 'coarse_to_fine_fit:input');
  check_id (@() coarse_to_fine_fit (args{1:6}, 101, args{8}), 'coarse_to_fine_fit:channels');
  check_id (@() coarse_to_fine_fit (args{1:4}, W(1:end - 1), args{6:8}), 'coarse_to_fine_fit:length');
  check_id (@() coarse_to_fine_fit (args{1}, [0 cols], args{3:8}), 'coarse_to_fine_fit:size');
  check_id (@() tile_sweep_fit (NaN, args{2:8}), 'coarse_to_fine_fit:power');
end
