function bench_discretise ()
% row_argmax, label_block_sums and broadcast_vector_op on a 154401 x 20
% matrix against what a user writes in Octave instead: max (X, [], 2), the
% product with the sparse indicator matrix, and X .* v. broadcast_vector_op
% is timed with an output, beside the floor of creating and returning an
% untouched array of the same size through the plug-in, and in place (no
% output requested). Every result but the in-place one is kept in a variable
% until the next run, as B = f () keeps it.
% Prints the times and their ratios; never fails on a time.
  M = 154401; N = 20;
  randn ('seed', 9); rand ('seed', 9);
  X = randn (M, N);
  printf ('discretisation on a %d x %d matrix (times are the best of 20 runs)\n', M, N);
  k = 20;

  t = best_of (k, @() row_argmax (X), 1);
  to = best_of (k, @() octave_argmax (X), 1);
  agree = isequal (double (row_argmax (X)), octave_argmax (X));
  printf ('row_argmax (results agree: %d)\n', agree);
  printf ('  plug-in %.2f ms, [~, i] = max (X, [], 2) %.2f ms, ratio %.2f (target >= 2)\n', ...
          1e3 * t, 1e3 * to, to / t);
  report_row (sprintf ('row_argmax %d x %d', M, N), t, '[~, i] = max (X, [], 2)', to, 2);

  labels = int32 (randi (N, M, 1));
  rows = (1:M)'; cols = double (labels);
  t = best_of (k, @() label_block_sums (labels, X), 1);
  to = best_of (k, @() sparse (rows, cols, 1, M, N)' * X, 1);
  S = label_block_sums (labels, X);
  agree = max (max (abs (S - sparse (rows, cols, 1, M, N)' * X))) < 1e-9;
  printf ('label_block_sums, labels 1 to %d (results agree: %d)\n', N, agree);
  printf ('  plug-in %.2f ms, sparse (1:M, labels, 1, M, N)'' * X %.2f ms, ratio %.2f (target >= 5)\n', ...
          1e3 * t, 1e3 * to, to / t);
  report_row (sprintf ('label_block_sums %d x %d', M, N), t, ...
                'sparse (1:M, labels, 1, M, N)'' * X', to, 5);

  % A v longer than X leaves g = 0: the plug-in creates the output and returns
  % it untouched, which is what Octave's creation and copy of it cost.
  tooLong = zeros (1, M * N + 1);
  floor_ = best_of (k, @() broadcast_vector_op (X, tooLong, '.*', 'row'), 1);
  for direction = {'row', 'col'}
    if (strcmp (direction{1}, 'row'))
      v = 0.5 + rand (1, N);              % replicated down the M rows
    else
      v = 0.5 + rand (M, 1);              % replicated across the N columns
    end
    t = best_of (k, @() broadcast_vector_op (X, v, '.*', direction{1}), 1);
    to = best_of (k, @() X .* v, 1);
    agree = isequal (broadcast_vector_op (X, v, '.*', direction{1}), X .* v);
    % In place on a copy of its own; the factors near 1 keep it finite.
    A = X + 0;
    ti = best_of (k, @() broadcast_vector_op (A, v, '.*', direction{1}));
    printf ('broadcast_vector_op "%s", v %d x %d (results agree: %d)\n', direction{1}, ...
            rows_of (v), columns (v), agree);
    printf (['  with an output %.2f ms (floor: creating and returning it untouched %.2f ms), ' ...
             'X .* v %.2f ms, ratio %.2f (target >= 1)\n'], 1e3 * t, 1e3 * floor_, 1e3 * to, to / t);
    printf ('  in place %.2f ms, ratio %.2f against X .* v (target >= 1.5)\n', 1e3 * ti, to / ti);
    name = sprintf ('broadcast_vector_op ''%s'' %d x %d', direction{1}, M, N);
    report_row ([name ', with an output'], t, 'X .* v', to, 1);
    report_row ([name ', with an output'], t, 'floor: an untouched output of its size', floor_);
    report_row ([name ', in place'], ti, 'X .* v', to, 1.5);
  end
end

function i = octave_argmax (X)
  [~, i] = max (X, [], 2);
end

function r = rows_of (v)
  r = rows (v);
end
