function bench_pixel_pair_weights ()
% Mode "F" on the window pattern of a 321 x 481 image, radius 5, 3 features,
% against the same weights computed with vectorised Octave code.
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
