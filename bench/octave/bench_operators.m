function bench_operators ()
% The spectral operators on the affinity matrix of a 321 x 481 image with
% radius 10 (about 33 million stored entries in its lower triangle L, 66
% million in the full W), against what a user writes with Octave's own
% operations; the block forms of the products per column against their
% vector calls and one read of L, and lower_sym_product's on the lattice and
% far links of the same image and on an empty matrix. Octave copies every
% array a plug-in returns into its own storage; where the output is large,
% the floor (a throwaway plug-in that creates and returns an untouched
% output of the same class and size) is printed beside the plug-in. Prints
% times and ratios; never fails on a time.
  [~, cleanup] = build_output_floor ();      % output_floor on the path until return

  nr = 321; nc = 481; r = 10; n = nr * nc;
  [rows, starts] = window_pair_map ([nr nc], r);
  rand ('state', 3);
  L = pixel_pair_weights (rows, starts, struct ('mode', 'F', 'F', 3 * rand (n, 1)));
  clear rows starts;
  W = L + tril (L, -1)';
  x = rand (n, 1) - 0.5;
  printf ('operators on a %d x %d image, radius %d: %d entries in L, %d in W\n', ...
          nr, nc, r, nnz (L), nnz (W));
  of_L = sprintf (', L of %d x %d, radius %d', nr, nc, r);

  t = best_of (10, @() lower_sym_product (x, L), 1);
  to = best_of (5, @() W * x, 1);
  agree = norm (lower_sym_product (x, L) - W * x, inf) / norm (W * x, inf);
  printf ('lower_sym_product(x, L) %.1f ms, W*x %.1f ms: ratio %.1f (target >= 5; relative difference %.1e)\n', ...
          1e3 * t, 1e3 * to, to / t, agree);
  report_row (['lower_sym_product(x, L)' of_L], t, 'W * x', to, 5);
  t_lower = t;

  t = best_of (10, @() sym_row_sums (L), 1);
  to = best_of (5, @() sum (W, 2), 1);
  agree = norm (sym_row_sums (L) - sum (W, 2), inf) / norm (sum (W, 2), inf);
  printf ('sym_row_sums(L) %.1f ms, sum(W, 2) %.1f ms: ratio %.1f (target >= 2; relative difference %.1e)\n', ...
          1e3 * t, 1e3 * to, to / t, agree);
  report_row (['sym_row_sums(L)' of_L], t, 'sum (W, 2)', to, 2);

  d = 1 ./ sqrt (sym_row_sums (L));
  t = best_of (3, @() diag_scale_sparse (L, d, d), 1);
  tf = best_of (3, @() output_floor (L), 1);
  tc = best_of (3, @() output_floor (L, 1), 1);
  to = best_of (2, @() spdiags (d, 0, n, n) * L * spdiags (d, 0, n, n), 1);
  tw = best_of (1, @() spdiags (d, 0, n, n) * W * spdiags (d, 0, n, n), 1);
  printf ('diag_scale_sparse(L, d, d) %.0f ms (floor, an untouched output of L''s size: %.0f ms; floor and one copy of L into it: %.0f ms), spdiags(d)*L*spdiags(d) %.0f ms: ratio %.1f (target >= 10; the floor alone allows %.1f; the plug-in beyond the floor %.0f ms); on the full W %.0f ms, ratio %.1f\n', ...
          1e3 * t, 1e3 * tf, 1e3 * tc, 1e3 * to, to / t, to / tf, 1e3 * (t - tf), 1e3 * tw, tw / t);
  report_row (['diag_scale_sparse(L, d, d)' of_L], t, 'spdiags (d) * L * spdiags (d)', to, 10);
  report_row (['diag_scale_sparse(L, d, d)' of_L], t, 'spdiags (d) * W * spdiags (d), the full W', tw);
  report_row (['diag_scale_sparse(L, d, d)' of_L], t, 'floor: an untouched output of its size', tf);
  report_row (['diag_scale_sparse(L, d, d)' of_L], t, 'floor and one copy of L into it', tc);

  k = 20;
  A = constraints (n, k);
  R = qr (A, 0);
  c = rand (k, 1);
  t = best_of (10, @() projected_sym_product (x, L, A, R), 1);
  ta = best_of (10, @() four_products (A, x, c), 1);
  printf ('projected_sym_product, k = %d (%d entries in A): %.1f ms; lower_sym_product %.1f ms + four products with A %.1f ms: ratio %.2f (target <= 1.3)\n', ...
          k, nnz (A), 1e3 * t, 1e3 * t_lower, 1e3 * ta, t / (t_lower + ta));
  report_row (sprintf ('projected_sym_product%s, k = %d', of_L, k), t, ...
                'lower_sym_product + four products with A', t_lower + ta, 1 / 1.3);
  clear W;

  % The block forms, b columns in one call, per column: against the vector
  % call, one read of L's values and (64-bit) row indices on as many threads
  % as the plug-ins take, and the floor of returning the n x b output, which
  % Octave zero-fills and copies.
  t_read = best_of (10, @() output_floor (L, 2), 1);
  read_name = sprintf ('one read of L''s values and row indices on %d threads', nproc ('overridable'));
  for b = [1 4 8 16]
    X = rand (n, b) - 0.5;
    tf = best_of (10, @() output_floor (X), 1) / b;
    t_lower = best_of (10, @() lower_sym_product (x, L), 1);
    tl = best_of (10, @() lower_sym_product (X, L), 1) / b;
    t_projected = best_of (10, @() projected_sym_product (x, L, A, R), 1);
    tp = best_of (10, @() projected_sym_product (X, L, A, R), 1) / b;
    printf ('n x %d X, per column: lower_sym_product %.2f ms (vector call %.2f ms, ratio %.2f), projected_sym_product %.2f ms (vector call %.2f ms, ratio %.2f); one read of L %.2f ms; floor of the output %.2f ms\n', ...
            b, 1e3 * tl, 1e3 * t_lower, t_lower / tl, 1e3 * tp, 1e3 * t_projected, ...
            t_projected / tp, 1e3 * t_read, 1e3 * tf);
    floor_name = 'floor: an untouched output of its size';
    name = sprintf ('lower_sym_product(X, L), n x %d X, per column%s', b, of_L);
    report_row (name, tl, 'the vector call lower_sym_product', t_lower);
    report_row (name, tl, read_name, t_read);
    report_row (name, tl, floor_name, tf);
    name = sprintf ('projected_sym_product, n x %d X, per column%s, k = %d', b, of_L, k);
    report_row (name, tp, 'the vector call projected_sym_product', t_projected);
    report_row (name, tp, read_name, t_read);
    report_row (name, tp, floor_name, tf);
  end
  clear L A R X;

  % The projector alone, P*I*P, as the two-scale solver's preconditioner and
  % start take it: 12 columns written into Y, each node in one of n/36
  % constraints (tiles), so that the product with the identity is skipped;
  % against the same call on the identity with one more (tiny) entry, whose
  % product is made. The same bits, side by side.
  tiles = floor (n / 36);
  A = sparse ((1:n)', mod ((0:n-1)', tiles) + 1, 1 + rand (n, 1), n, tiles);
  R = spdiags (sqrt (full (sum (A .^ 2, 1)))', 0, tiles, tiles);
  I = speye (n);
  J = I + sparse (7, 2, 1e-300, n, n);
  X = rand (n, 12) - 0.5;
  Y = zeros (n, 24);
  ti = best_of (10, @() projected_sym_product (X, I, A, R, Y, 1));
  tj = best_of (10, @() projected_sym_product (X, J, A, R, Y, 13));
  printf ('projector alone, n x 12 into Y, %d constraints: identity %.2f ms, with the product made %.2f ms: ratio %.2f (same bits: %d)\n', ...
          tiles, 1e3 * ti, 1e3 * tj, tj / ti, isequal (Y(:, 1:12), Y(:, 13:24)));
  report_row (sprintf ('projected_sym_product, identity W, n x 12 X into Y, n = %d, %d disjoint constraints', n, tiles), ...
              ti, 'the same with the product made (one more entry)', tj);
  clear A R I J X Y;

  % lower_sym_product's block form on the lattice and far links S of the
  % segmentation example, whose blocks' parts reach some 30 thousand rows
  % beyond their columns: per column against the vector call and one read
  % of S; and on an empty matrix, which goes by columns, against the floor
  % of its output.
  S = far_links (nr, nc);
  t_read = best_of (10, @() output_floor (S, 2), 1);
  read_name = sprintf ('one read of S''s values and row indices on %d threads', nproc ('overridable'));
  E = sparse (n, n);
  for b = [1 4 8 12]
    X = rand (n, b) - 0.5;
    tf = best_of (10, @() output_floor (X), 1);
    t_vector = best_of (10, @() lower_sym_product (x, S), 1);
    ts = best_of (10, @() lower_sym_product (X, S), 1) / b;
    te = best_of (10, @() lower_sym_product (X, E), 1);
    printf ('n x %d X on S (%d entries), per column: lower_sym_product %.2f ms (vector call %.2f ms, ratio %.2f); one read of S %.2f ms; floor of the output %.2f ms per column; on an empty matrix %.2f ms a call\n', ...
            b, nnz (S), 1e3 * ts, 1e3 * t_vector, t_vector / ts, 1e3 * t_read, 1e3 * tf / b, 1e3 * te);
    name = sprintf ('lower_sym_product(X, S), n x %d X, per column, S the lattice and far links of %d x %d', b, nr, nc);
    report_row (name, ts, 'the vector call lower_sym_product', t_vector);
    report_row (name, ts, read_name, t_read);
    report_row (name, ts, 'floor: an untouched output of its size', tf / b);
    report_row (sprintf ('lower_sym_product(X, E), n x %d X, E an empty n x n matrix', b), te, ...
                'floor: an untouched output of its size', tf);
  end
  clear S E X;

  X = rand (154401, 20);
  to = best_of (10, @() X ./ sqrt (sum (X .^ 2, 1)), 1);
  t_out = best_of (10, @() unit_norm_columns (X), 1);
  tf = best_of (10, @() output_floor (X), 1);
  tc = best_of (10, @() output_floor (X, 1), 1);
  t_in = best_of (10, @() unit_norm_columns (X));   % in place, no output
  printf ('unit_norm_columns on %d x %d: X ./ sqrt(sum(X.^2, 1)) %.2f ms; in place %.2f ms: ratio %.1f; with an output %.2f ms (floor %.2f ms, floor and one copy of X %.2f ms): ratio %.1f (target >= 2 each; the floor alone allows %.1f)\n', ...
          rows (X), columns (X), 1e3 * to, 1e3 * t_in, to / t_in, 1e3 * t_out, 1e3 * tf, 1e3 * tc, to / t_out, to / tf);
  name = sprintf ('unit_norm_columns %d x %d', rows (X), columns (X));
  report_row ([name ', in place'], t_in, 'X ./ sqrt (sum (X .^ 2, 1))', to, 2);
  report_row ([name ', with an output'], t_out, 'X ./ sqrt (sum (X .^ 2, 1))', to, 2);
  report_row ([name ', with an output'], t_out, 'floor: an untouched output of its size', tf);

  bench_block_dense ();
  bench_coarse_correction ();
  bench_coarse_restriction ();
  bench_split_blocks ();
end

% The dense steps of a block eigensolver on n = 116352 rows, 36 vectors:
% block_gram against A'*B and A'*A, block_combine against A*K, in place
% against A(:, 1:24) = A * K, and added into columns 13 to 36 of T against
% T(:, 13:36) = T(:, 13:36) + A * K; each pair timed in turn in one loop.
function bench_block_dense ()
  n = 116352; p = 36; r = 24;
  rand ('state', 5);
  A = rand (n, p) - 0.5;
  B = rand (n, p) - 0.5;
  K = (rand (p, r) - 0.5) / 3;                 % the rows shrink a little at each call
  T = rand (n, p) - 0.5;
  runs = 10;
  tg = inf (1, 5); to = inf (1, 5); t_floor = inf;
  for k = 1:runs
    tic; G = block_gram (A, B); tg(1) = min (tg(1), toc);
    tic; G = A' * B; to(1) = min (to(1), toc);
    tic; G = block_gram (A); tg(2) = min (tg(2), toc);
    tic; G = A' * A; to(2) = min (to(2), toc);
    tic; Y = block_combine (A, K); tg(3) = min (tg(3), toc);
    tic; Y = A * K; to(3) = min (to(3), toc);
    tic; Y = output_floor (Y); t_floor = min (t_floor, toc);
    tic; block_combine (A, K); tg(4) = min (tg(4), toc);
    tic; A(:, 1:r) = A * K; to(4) = min (to(4), toc);
    tic; block_combine (A, K, T, p - r + 1); tg(5) = min (tg(5), toc);
    tic; T(:, p - r + 1:p) = T(:, p - r + 1:p) + A * K; to(5) = min (to(5), toc);
  end
  clear G Y T;
  names = {sprintf('block_gram(A, B), A and B %d x %d', n, p), ...
           sprintf('block_gram(A), A %d x %d', n, p), ...
           sprintf('block_combine(A, K), A %d x %d, K %d x %d, with an output', n, p, p, r), ...
           sprintf('block_combine(A, K), A %d x %d, K %d x %d, in place', n, p, p, r), ...
           sprintf('block_combine(A, K, T, %d), A and T %d x %d, K %d x %d, added', ...
                   p - r + 1, n, p, p, r)};
  theirs = {'A'' * B', 'A'' * A', 'A * K', 'A(:, 1:24) = A * K', ...
            'T(:, 13:36) = T(:, 13:36) + A * K'};
  for k = 1:5
    printf ('%s %.2f ms, %s %.2f ms: ratio %.2f\n', names{k}, 1e3 * tg(k), theirs{k}, ...
            1e3 * to(k), to(k) / tg(k));
    report_row (names{k}, tg(k), theirs{k}, to(k));
  end
  printf ('  (the output of %d x %d alone, an untouched one returned: %.2f ms)\n', n, r, 1e3 * t_floor);
  report_row (names{3}, tg(3), 'floor: an untouched output of its size', t_floor);
end

% The two-level step of the eigensolver's preconditioner on a 303 x 384
% image (blocks of 4 x 4 pixels, a coarse problem of their restricted
% lattice links), a block of 12 columns: coarse_correction in place and with
% an output against the same step in Octave's operations (P'*R, the two
% sparse triangular solves, the gather), each timed in turn in one loop.
function bench_coarse_correction ()
  nr = 303; nc = 384; n = nr * nc; b = 12;
  [r, q] = ndgrid (0:nr - 1, 0:nc - 1);
  block = floor (r(:) / 4) + floor (q(:) / 4) * ceil (nr / 4) + 1;
  m = max (block);
  rand ('state', 7);
  weight = 0.5 + rand (n, 1);
  P = sparse ((1:n)', block, weight, n, m);
  links = P' * lattice_adjacency (nr, nc, 8) * P;
  A = diag (sum (links, 2)) * 1.001 - links;
  [U, ~, order] = chol (A, 'vector');
  lower = U';
  reversed = U(end:-1:1, end:-1:1);
  R = rand (n, b) - 0.5;
  t = inf (1, 2); to = inf; t_floor = inf;
  for k = 1:10
    tic; Z = coarse_correction (R, block, weight, U, order); t(1) = min (t(1), toc);
    Y = R + 0;
    tic; coarse_correction (Y, block, weight, U, order); t(2) = min (t(2), toc);
    tic; Z = octave_two_level (R, P, lower, reversed, order, block, weight); to = min (to, toc);
    tic; Z = output_floor (Z); t_floor = min (t_floor, toc);
  end
  agree = norm (Y - octave_two_level (R, P, lower, reversed, order, block, weight), 'fro') / norm (Y, 'fro');
  name = sprintf ('coarse_correction(R, ...), R %d x %d, %d coarse nodes, %d entries in U', ...
                  n, b, m, nnz (U));
  printf ('%s: in place %.2f ms, with an output %.2f ms (floor %.2f ms), Octave''s step %.2f ms: ratio %.2f in place (relative difference %.1e)\n', ...
          name, 1e3 * t(2), 1e3 * t(1), 1e3 * t_floor, 1e3 * to, to / t(2), agree);
  report_row ([name ', in place'], t(2), 'P''*R, two sparse triangular solves, the gather', to);
  report_row ([name ', with an output'], t(1), 'P''*R, two sparse triangular solves, the gather', to);
  report_row ([name ', with an output'], t(1), 'floor: an untouched output of its size', t_floor);
end

% The coarse problem's restriction on the example's graph of a 303 x 384
% image (radius 6, blocks of 4 x 4 pixels): coarse_restriction against
% Octave's P'*(L + L' - diag(L))*P from the stored triangle L, the way the
% examples made it before, each timed in turn in one loop.
function bench_coarse_restriction ()
  [L, block, m] = sample_blocks ();
  n = rows (L);
  weight = 0.5 + rand (n, 1);
  P = sparse ((1:n)', block, weight, n, m);
  t = inf; to = inf;
  for k = 1:5
    tic; C = coarse_restriction (L, block, weight, m); t = min (t, toc);
    tic; M = P' * (L * P); Co = M + M' - P' * spdiags (diag (L), 0, n, n) * P; to = min (to, toc);
  end
  agree = norm (C - tril (Co), 1) / norm (tril (Co), 1);
  name = sprintf ('coarse_restriction(L, ...), %d entries, %d blocks', nnz (L), m);
  printf ('%s: %.2f ms, Octave''s P''*(L*P) and its mirror %.2f ms: ratio %.1f (relative difference %.1e)\n', ...
          name, 1e3 * t, 1e3 * to, to / t, agree);
  report_row (name, t, 'P''*(L*P) + its transpose - P''*diag(L)*P', to);
end

% The blocks of 4 x 4 pixels of the same graph as coarse_restriction's row
% cut into the components of their strong links (theta 0.25): split_blocks
% against split_reference, the tests' plain Octave (find, max, labels
% propagated until they settle), each timed in turn in one loop.
function bench_split_blocks ()
  here = fileparts (mfilename ('fullpath'));
  addpath (fullfile (here, '..', '..', 'tests', 'octave'));
  theta = 0.25;
  [L, block, m] = sample_blocks ();
  t = inf; to = inf;
  for k = 1:5
    tic; [part, origin] = split_blocks (L, block, m, theta); t = min (t, toc);
    tic; [want, wantOrigin] = split_reference (L, block, m, theta); to = min (to, toc);
  end
  agree = isequal (part, want) && isequal (origin, wantOrigin);
  name = sprintf ('split_blocks(L, ...), %d entries, %d blocks, theta %g', nnz (L), m, theta);
  printf ('%s: %.2f ms (%d parts), Octave''s find, max and propagated labels %.2f ms: ratio %.1f (the same parts: %d)\n', ...
          name, 1e3 * t, numel (origin), 1e3 * to, to / t, agree);
  report_row (name, t, 'find, max and labels propagated in Octave', to);
end

% The graph of a 303 x 384 image as the examples make it (radius 6, random
% weights, the lower triangle L) and its blocks of 4 x 4 pixels (BLOCK, M
% of them).
function [L, block, m] = sample_blocks ()
  nr = 303; nc = 384; n = nr * nc;
  [rows, starts] = window_pair_map ([nr nc], 6);
  column = repelem ((1:n)', diff (double (starts)));
  rand ('state', 9);
  L = sparse (double (rows) + 1, column, rand (numel (rows), 1), n, n);
  [r, q] = ndgrid (0:nr - 1, 0:nc - 1);
  block = floor (r(:) / 4) + floor (q(:) / 4) * ceil (nr / 4) + 1;
  m = max (block);
end

% R + P*(inv(A) - I)*P'*R with Octave's operations, the factor's two solves
% both as lower triangular ones (Octave's upper solve is slower).
function Z = octave_two_level (R, P, lower, reversed, order, block, weight)
  Rc = P' * R;
  Y = lower \ Rc(order, :);
  Y = reversed \ Y(end:-1:1, :);
  E = zeros (size (Rc));
  E(order(end:-1:1), :) = Y;
  E = E - Rc;
  Z = weight .* E(block, :) + R;
end

% The 8-connected lattice links of an nr x nc image and the segmentation
% example's far links (long_range_pairs's stencil: every pixel joined to 12
% fixed offsets from 6 to 96 pixels away), weights in (0, 1), as a lower
% triangle with its diagonal.
function S = far_links (nr, nc)
  t = (0:11)';
  theta = mod (t * 2.399963229728653, pi) - pi / 2;
  rho = sqrt (6 ^ 2 + (96 ^ 2 - 6 ^ 2) * (t + 0.5) / 12);
  dc = round (rho .* cos (theta));
  dr = round (rho .* sin (theta));
  backward = dc == 0 & dr < 0;
  dr(backward) = -dr(backward);
  keep = dc > 0 | dr > 0;
  dr = [dr(keep); 1; -1; 0; 1];
  dc = [dc(keep); 0; 1; 1; 1];
  [r, c] = ndgrid (1:nr, 1:nc);
  n = nr * nc;
  i = {(1:n)'};
  j = {(1:n)'};
  for k = 1:numel (dr)
    p = find (r(:) + dr(k) >= 1 & r(:) + dr(k) <= nr & c(:) + dc(k) <= nc);
    i{end + 1} = p + dr(k) + dc(k) * nr;
    j{end + 1} = p;
  end
  i = vertcat (i{:});
  j = vertcat (j{:});
  S = sparse (i, j, rand (numel (i), 1), n, n);
end

% 20 constraint columns, each the indicator of a random 5 % of the pixels.
function A = constraints (n, k)
  [i, j] = find (rand (n, k) < 0.05);
  A = sparse (i, j, 1, n, k);
end

% What the two projections of projected_sym_product do with A: A'*x, A*c twice.
function v = four_products (A, x, c)
  t1 = A' * x; u = A * c;
  t2 = A' * x; v = A * c;
end
