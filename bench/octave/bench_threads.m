function bench_threads ()
% The threaded plug-ins in Octave with one thread and with every core, in
% one run (OMP_NUM_THREADS is read at every call): the two symmetric
% products and the "IC" fill on the radius 10 graph of a 321 x 481 image,
% and the row sums, the scaling and the window list on the same graph.
% Octave copies every array a plug-in returns; where the outputs are large
% (the fill, the scaling, the window list) the floor, untouched outputs of
% the same class and size from output_floor, is timed in the same run and
% the ratio beyond it printed too. Prints times and ratios; never fails on
% a time.
  old = getenv ('OMP_NUM_THREADS');
  restore = onCleanup (@() setenv ('OMP_NUM_THREADS', old));
  [~, cleanup] = build_output_floor ();      % output_floor on the path until return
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
  no_floor = @() [];
  sparse_floor = @() output_floor (L);
  list_floor = @() {output_floor(pairs), output_floor(starts)};
  % {name, call, runs, target of the ratio (0: the target is the own host's), floor}
  cases = {'lower_sym_product', @() lower_sym_product (x, L), 10, 2.5, no_floor; ...
           'projected_sym_product', @() projected_sym_product (x, L, A, R), 10, 2.5, no_floor; ...
           'pixel_pair_weights "IC"', @() pixel_pair_weights (pairs, starts, ic), 2, 8, sparse_floor; ...
           'sym_row_sums', @() sym_row_sums (L), 10, 2, no_floor; ...
           'diag_scale_sparse', @() diag_scale_sparse (L, d, d), 3, 0, sparse_floor; ...
           'window_pair_map', @() both_lists (nr, nc, r), 3, 0, list_floor};
  for k = 1:rows (cases)
    [name, f, runs, target, floor_call] = cases{k, :};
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
    row = sprintf ('%s, 321 x 481, radius 10, on %d threads', name, cores);
    has_floor = ! isempty (floor_call ());
    % Where Octave's copy of the outputs bounds the call, the target is the
    % ratio beyond the floor.
    report_row (row, tn, 'one thread', t1, target * ! has_floor);
    if (has_floor)
      tf = best_of (runs, floor_call, 1);
      if (tn - tf > 0.02 * tf)
        printf ('  floor (untouched outputs of the same size) %.1f ms: beyond it %.2f\n', ...
                1e3 * tf, (t1 - tf) / (tn - tf));
        report_row ([row ', beyond the floor'], tn - tf, 'one thread, beyond the floor', ...
                    t1 - tf, target);
      else
        printf ('  floor (untouched outputs of the same size) %.1f ms: the call is at the floor\n', ...
                1e3 * tf);
      end
    end
  end
end

% Both outputs of window_pair_map, as a caller keeps them.
function lists = both_lists (nr, nc, r)
  [pairs, starts] = window_pair_map ([nr nc], r);
  lists = {pairs, starts};
end
