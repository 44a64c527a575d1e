function bench_fit ()
% The constrained fit and the projection in Octave: one sweep of
% coarse_to_fine_fit at power 3 on a 64 x 64 x 4 array with random weights
% against the plain-Octave sweep of the tests (target ratio >= 20), and
% simplex_projection on 1e5 random vectors of length 20, called in a loop,
% against the sort-based projection of the tests called the same way.
% Prints the times and their ratios; never fails on a time.
  here = fileparts (mfilename ('fullpath'));
  addpath (fullfile (here, '..', '..', 'tests', 'octave'));
  rand ('seed', 1); randn ('seed', 1);

  rows = 64; cols = 64; K = 4; P = rows * cols;
  X = rand (rows, cols, K); X = X ./ sum (X, 3);
  A = rand (rows, cols, K); W = rand (4, K, P); V = 0.5 + rand (2, K);
  t = best_of (5, @() quiet_fit (3, [rows cols], X, A, W, V, K, 0));
  tr = best_of (2, @() sweep_reference (3, [rows cols], X, A, W, V, K, 0));
  Y = quiet_fit (3, [rows cols], X, A, W, V, K, 0);
  agree = max (abs (Y(:) - reshape (sweep_reference (3, [rows cols], X, A, W, V, K, 0), [], 1)));
  printf ('coarse_to_fine_fit %d x %d x %d, power 3, mode 0 (largest difference %.1e)\n', ...
          rows, cols, K, agree);
  printf ('  plug-in %.4f s, plain-Octave sweep %.3f s, ratio %.0f (target >= 20)\n', ...
          t, tr, tr / t);
  report_row (sprintf ('coarse_to_fine_fit %d x %d x %d, power 3', rows, cols, K), t, ...
                'the plain-Octave sweep', tr, 20);

  n = 20; count = 1e5;
  V = randn (n, count);
  x = zeros (n, count);
  tic; for i = 1:count, x(:, i) = simplex_projection (V(:, i), n); end; t = toc;
  xr = zeros (n, count);
  tic; for i = 1:count, xr(:, i) = simplex_reference (V(:, i)); end; tr = toc;
  % The same loop around a built-in that returns a fresh 1 x n row.
  x0 = zeros (n, count);
  tic; for i = 1:count, x0(:, i) = zeros (1, n); end; tf = toc;
  printf ('simplex_projection, %d vectors of length %d in a loop (largest difference %.1e)\n', ...
          count, n, max (abs (x(:) - xr(:))));
  printf (['  plug-in %.3f s (%.1f us a call), sort-based Octave %.3f s, ratio %.1f; ' ...
           'the same loop around zeros (1, %d) %.3f s\n'], t, 1e6 * t / count, tr, tr / t, n, tf);
  name = sprintf ('simplex_projection, %d calls on vectors of length %d', count, n);
  report_row (name, t, 'the sort-based projection in Octave', tr);
  report_row (name, t, sprintf ('floor: the same loop around zeros (1, %d)', n), tf);
end

% The plug-in with its summary line captured, in the timing too.
function Y = quiet_fit (power, dims, X, A, W, V, K, mode)
  [~, Y] = evalc ('coarse_to_fine_fit (power, dims, X, A, W, V, K, mode)');
end
