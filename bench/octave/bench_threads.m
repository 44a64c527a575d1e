function bench_threads ()
% The threaded plug-ins in Octave with one thread and with every core, in
% one run (OMP_NUM_THREADS is read at every call): the two symmetric
% products and the "IC" fill on the radius 10 graph of a 321 x 481 image,
% and the row sums, the scaling and the window list on the same graph.
% Prints times and ratios; never fails on a time.
  old = getenv ('OMP_NUM_THREADS');
  restore = onCleanup (@() setenv ('OMP_NUM_THREADS', old));
  cores = nproc ();
  nr = 321; nc = 481; r = 10; n = nr * nc;
  [pairs, starts] = window_pair_map ([nr nc], r);
  rand ('state', 5);
  emag = rand (nr, nc);
  ephase = sign (rand (nr, nc) - 0.5);
  ic = struct ('mode', 'IC', 'emag', emag, 'ephase', ephase, 'isPhase', 1);
  L = pixel_pair_weights (pairs, starts, struct ('mode', 'F', 'F', 3 * rand (n, 1)));
  d = 1 ./ sqrt (sym_row_sums (L));
  x = rand (n, 1) - 0.5;
  A = sparse ((1:n)', mod ((0:n-1)', 20) + 1, 1, n, 20);
  R = qr (A, 0);
  printf ('threads: 1 against %d, on a %d x %d image with radius %d (%d entries)\n', ...
          cores, nr, nc, r, nnz (L));
  % {name, call, runs, target of the ratio (0: the target is the own host's)}
  cases = {'lower_sym_product', @() lower_sym_product (x, L), 10, 2.5; ...
           'projected_sym_product', @() projected_sym_product (x, L, A, R), 10, 2.5; ...
           'pixel_pair_weights "IC"', @() pixel_pair_weights (pairs, starts, ic), 2, 8; ...
           'sym_row_sums', @() sym_row_sums (L), 10, 2; ...
           'diag_scale_sparse', @() diag_scale_sparse (L, d, d), 3, 0; ...
           'window_pair_map', @() both_lists (nr, nc, r), 3, 0};
  for k = 1:rows (cases)
    [name, f, runs, target] = cases{k, :};
    setenv ('OMP_NUM_THREADS', '1');
    t1 = best_of (runs, f, 1);
    setenv ('OMP_NUM_THREADS', sprintf ('%d', cores));
    tn = best_of (runs, f, 1);
    if (target > 0)
      aim = sprintf ('target >= %g', target);
    else
      aim = 'the target is the own host''s';
    end
    printf ('%s: 1 thread %.1f ms, %d threads %.1f ms: ratio %.2f (%s)\n', ...
            name, 1e3 * t1, cores, 1e3 * tn, t1 / tn, aim);
    report_row (sprintf ('%s, 321 x 481, radius 10, on %d threads', name, cores), tn, ...
                'one thread', t1, target);
  end
end

% Both outputs of window_pair_map, as a caller keeps them.
function lists = both_lists (nr, nc, r)
  [pairs, starts] = window_pair_map ([nr nc], r);
  lists = {pairs, starts};
end
