function bench_pixel_pair_weights ()
% Mode "F" on the window pattern of a 321 x 481 image, radius 5, 3 features,
% against the same weights computed with vectorised Octave code; mode "IC" on
% the radius 10 pattern of window_pair_map against the vectorised Octave walk.
  bench_mode_f ();
  bench_mode_ic ();
end

function bench_mode_f ()
  nr = 321; nc = 481; r = 5; d = 3;
  [rows, starts] = window_pattern (nr, nc, r);
  P = nr * nc;
  F = rand (P, d);
  opts = struct ('mode', 'F', 'F', F);
  printf ('pixel_pair_weights "F": %d x %d image, radius %d, %d entries\n', nr, nc, r, numel (rows));

  t = inf;
  for k = 1:3
    tic; W = pixel_pair_weights (rows, starts, opts); t = min (t, toc);
  end

  % What a user writes with built-ins, from the same pattern: the pair list
  % as 1-based (i, j), then the weights and the sparse matrix.
  tv = inf; tw = inf;
  for k = 1:2
    tic;
    i = double (rows) + 1;
    j = repelem ((1:P)', diff (double (starts)));
    t0 = toc;
    V = sparse (i, j, exp (-sum ((F(i,:) - F(j,:)).^2, 2)), P, P);
    tv = min (tv, toc); tw = min (tw, toc - t0);
  end
  assert (nnz (W), nnz (V));
  assert (max (abs (nonzeros (W - V))) < 1e-12 || nnz (W - V) == 0);
  printf ('  plug-in %.3f s; vectorised Octave %.3f s (%.3f s without forming i, j)\n', t, tv, tw);
  printf ('  ratio %.1f (%.1f without forming i, j); target >= 5\n', tv / t, tw / t);
  name = sprintf ('pixel_pair_weights "F", %d x %d, radius %d, %d features', nr, nc, r, d);
  report_row (name, t, 'vectorised Octave, from the pattern', tv, 5);
  report_row (name, t, 'vectorised Octave, given i and j', tw, 5);
end

function [rows, starts] = window_pattern (nr, nc, r)
% Every pixel with the pixels after it in column-major order that lie within
% r rows and r columns: the lower triangle of the window graph, 0-based.
  [dr, dc] = ndgrid (-r:r, 0:r);
  keep = dc > 0 | dr > 0;                 % after the pixel, itself aside
  dr = [0; dr(keep)]; dc = [0; dc(keep)];
  [R, C] = ndgrid (0:nr-1, 0:nc-1);
  R = R(:)'; C = C(:)';
  QR = R + dr; QC = C + dc;               % one column per pixel
  inside = QR >= 0 & QR < nr & QC < nc;
  Q = QR + QC * nr;
  Q(! inside) = inf;
  Q = sort (Q, 1);                        % ascending rows within each column
  counts = sum (inside, 1)';
  rows = uint32 (Q(isfinite (Q)));
  starts = uint32 ([0; cumsum(counts)]);
end

% Mode "IC" on a random 321 x 481 image, one plane, the phase a random sign per
% pixel, the radius 10 pattern of window_pair_map (about 33 million entries).
% The Octave walk (contour_reference, all entries advanced one sample at a
% time) runs on a random sample of a million entries; both are reported per
% entry. Octave copies a returned sparse matrix into its own storage, so the
% floor, an untouched output of the same size and capacity from the
% throwaway plug-in output_floor, is timed in the same run and shown beside
% the plug-in, with the floor that also copies the result into it.
function bench_mode_ic ()
  here = fileparts (mfilename ('fullpath'));
  addpath (fullfile (here, '..', '..', 'tests', 'octave'));   % contour_reference
  nr = 321; nc = 481; r = 10;
  [rows, starts] = window_pair_map ([nr nc], r);
  entries = numel (rows);
  rand ('seed', 5);
  emag = rand (nr, nc);
  ephase = sign (rand (nr, nc) - 0.5);
  opts = struct ('mode', 'IC', 'emag', emag, 'ephase', ephase, 'isPhase', 1);
  printf ('pixel_pair_weights "IC": %d x %d image, one plane, radius %d, %d entries\n', ...
          nr, nc, r, entries);

  [~, cleanup] = build_output_floor ();      % output_floor on the path until return

  t = best_of (3, @() pixel_pair_weights (rows, starts, opts), 1);
  W = pixel_pair_weights (rows, starts, opts);
  tf = best_of (3, @() output_floor (W), 1);
  tc = best_of (3, @() output_floor (W, 1), 1);

  sample = 1e6;
  pick = sort (randperm (entries, sample))';
  i = double (rows(pick));
  j = repelem ((0:numel (starts) - 2)', diff (double (starts)))(pick);
  tv = best_of (2, @() walk_weights (i, j, emag, ephase), 1);
  w = walk_weights (i, j, emag, ephase);
  v = nonzeros (W);
  agree = numel (v) == entries && isequal (v(pick), w);
  clear W v;

  ns = 1e9 * t / entries; nsf = 1e9 * tf / entries; nsv = 1e9 * tv / sample;
  printf ('  plug-in %.3f s, %.1f ns/entry; floor (an untouched output of its size) %.3f s, %.1f ns/entry; floor and one copy of the result into it %.3f s\n', ...
          t, ns, tf, nsf, tc);
  printf ('  vectorised Octave walk on %d sampled entries %.3f s, %.0f ns/entry (agrees exactly: %d)\n', ...
          sample, tv, nsv, agree);
  printf ('  ratio per entry %.1f; beyond the floor %.1f (plug-in %.1f ns/entry above it); target >= 20\n', ...
          nsv / ns, nsv / (ns - nsf), ns - nsf);
  name = sprintf ('pixel_pair_weights "IC", %d x %d, radius %d, per entry', nr, nc, r);
  report_row (name, t / entries, 'vectorised Octave walk', tv / sample, 20);
  report_row (name, t / entries, 'floor: an untouched output of its size', tf / entries);
end

% The "IC" weights of the pairs (i, j) by the plain-Octave walk.
function w = walk_weights (i, j, emag, ephase)
  c = contour_reference (i, j, emag, ephase, 1);
  w = exp (-(c .* c));
  w(i == j) = 1;
end
