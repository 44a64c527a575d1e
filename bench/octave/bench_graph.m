function bench_graph ()
% window_pair_map on a 321 x 481 image with radius 10, and lattice_adjacency
% on a 2000 x 2000 image, against the same results built with vectorised
% Octave code. Prints the times and their ratios; never fails on a time.
  nr = 321; nc = 481; r = 10;
  t = best_of (5, @() window_pair_map ([nr nc], r));
  tv = best_of (2, @() window_vectorised (nr, nc, r));
  [rows, starts] = window_pair_map ([nr nc], r);
  [vRows, vStarts] = window_vectorised (nr, nc, r);
  agree = isequal (rows, vRows) && isequal (starts, vStarts);
  tc = best_of (5, @() copy_of (rows, starts));
  printf ('window_pair_map %d x %d, radius %d, %d entries (results agree: %d)\n', ...
          nr, nc, r, numel (rows), agree);
  printf ('  plug-in %.3f s, vectorised Octave %.3f s, ratio %.1f (target >= 10); one copy of the outputs %.3f s\n', ...
          t, tv, tv / t, tc);
  name = sprintf ('window_pair_map %d x %d, radius %d', nr, nc, r);
  report_row (name, t, 'vectorised Octave', tv, 10);
  report_row (name, t, 'one copy of its outputs', tc);

  n = 2000;
  for conn = [4 8]
    t = best_of (3, @() lattice_adjacency (n, n, conn));
    tv = best_of (2, @() lattice_vectorised (n, n, conn));
    agree = isequal (lattice_adjacency (n, n, conn), lattice_vectorised (n, n, conn));
    printf ('lattice_adjacency %d x %d, %d-connected (results agree: %d)\n', n, n, conn, agree);
    printf ('  plug-in %.3f s, vectorised Octave %.3f s, ratio %.1f (target >= 5)\n', t, tv, tv / t);
    report_row (sprintf ('lattice_adjacency %d x %d, %d-connected', n, n, conn), t, ...
                  'vectorised Octave, sparse (i, j, 1)', tv, 5);
  end
end

% Forces a real copy of both arrays (Octave copies on write).
function copy_of (rows, starts)
  a = rows; a(1) = 1;
  b = starts; b(1) = 1;
end

% The window's offsets in ascending order of the pixel index, one column of
% candidates per pixel; reading the valid ones column by column gives the
% lists in pixel order, each ascending.
function [rows, starts] = window_vectorised (nr, nc, r)
  [dr, dc] = ndgrid (-r:r, 0:r);
  keep = dc > 0 | dr > 0;
  dr = [0; dr(keep)]; dc = [0; dc(keep)];
  [R, C] = ndgrid (0:nr-1, 0:nc-1);
  QR = R(:)' + dr; QC = C(:)' + dc;
  inside = QR >= 0 & QR < nr & QC < nc;
  Q = QR + QC * nr;
  rows = uint32 (Q(inside));
  starts = uint32 ([0; cumsum(sum (inside, 1))']);
end

function W = lattice_vectorised (nr, nc, conn)
  P = nr * nc;
  if (conn == 4)
    offsets = [-1 0; 1 0; 0 -1; 0 1];
  else
    [dr, dc] = ndgrid (-1:1, -1:1);
    offsets = [dr(:) dc(:)];
    offsets(all (offsets == 0, 2), :) = [];
  end
  [R, C] = ndgrid (1:nr, 1:nc);
  i = cell (rows (offsets), 1); j = i;
  for k = 1:rows (offsets)
    R2 = R + offsets(k, 1); C2 = C + offsets(k, 2);
    ok = R2 >= 1 & R2 <= nr & C2 >= 1 & C2 <= nc;
    i{k} = R2(ok) + (C2(ok) - 1) * nr;
    j{k} = R(ok) + (C(ok) - 1) * nr;
  end
  W = sparse (vertcat (i{:}), vertcat (j{:}), 1, P, P);
end
