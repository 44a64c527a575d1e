function test_coarse_restriction ()
% coarse_restriction (the Octave build) against Octave's own restriction
% tril (P' * (L + L' - diag (diag (L))) * P): on the near links of pixel
% graphs restricted to blocks of 4 x 4 pixels (the eigensolver's coarse
% problem) and of random matrices with entries on both sides of the
% diagonal and blocks no node is in; sums that cancel; the refused inputs.
% (test_threads checks its bits at every thread count.)
  rand ('state', 23);
  rel = @(a, b) norm (full (a - b), 'fro') / max (norm (full (b), 'fro'), realmin);
  for c = {[40 30 3], [7 5 1], [61 43 5], [1 1 1]}
    nr = c{1}(1); nc = c{1}(2); radius = c{1}(3);
    [rows, starts] = window_pair_map ([nr nc], radius, 1);
    n = nr * nc;
    column = repelem ((1:n)', diff (double (starts)));
    L = sparse (double (rows) + 1, column, rand (numel (rows), 1), n, n);
    [r, q] = ndgrid (0:nr - 1, 0:nc - 1);
    block = floor (r(:) / 4) + floor (q(:) / 4) * ceil (nr / 4) + 1;
    m = max (block);
    weight = rand (n, 1) - 0.2;
    P = sparse ((1:n)', block, weight, n, m);
    want = tril (P' * (L + L' - diag (diag (L))) * P);
    C = coarse_restriction (L, block, weight, m);
    what = sprintf ('%d x %d pixels, radius %d', nr, nc, radius);
    assert (issparse (C) && isequal (size (C), [m m]), what);
    assert (istril (C), '%s: not lower triangular', what);
    assert (rel (C, want) < 1e-13, '%s: %g from Octave''s restriction', what, rel (C, want));
  end

  % both triangles stored, empty blocks, a sum that cancels
  n = 300; m = 40;
  L = sprand (n, n, 0.05) - sprand (n, n, 0.05);
  block = randi (m - 5, n, 1);
  weight = rand (n, 1);
  P = sparse ((1:n)', block, weight, n, m);
  C = coarse_restriction (L, block', weight', m);
  want = tril (P' * (L + L' - diag (diag (L))) * P);
  assert (rel (C, want) < 1e-13, 'both triangles: %g', rel (C, want));
  assert (nnz (C(:, m - 4:m)) == 0 && nnz (C(m - 4:m, :)) == 0, 'empty blocks hold entries');
  C = coarse_restriction (sparse ([0 0; 1 0]) - sparse ([0 0; 1 0]) * 1, [1 2], [1 1], 2);
  assert (nnz (C) == 0, 'a zero sum stored');
  C = coarse_restriction (sparse ([1 0 0; 2 0 0; -1 0 0]), [1 2 2], [1 1 2], 2);
  assert (isequal (full (C), [1 0; 0 0]), 'the cancelled entry (2, 1)');
  assert (nnz (C) == 1, 'the cancelled entry (2, 1) stored');
  assert (size (coarse_restriction (sparse (0, 0), [], [], 3)), [3 3]);

  L = sparse ([2 0 0; 1 2 0; 0 1 2]); block = [1 1 2]; weight = [1 1 1];
  assert (full (coarse_restriction (L, block, weight, 2)), [6 0; 1 2]);
  check_id (@() coarse_restriction (L, block, weight), 'coarse_restriction:nargin');
  check_id (@() coarse_restriction (full (L), block, weight, 2), 'coarse_restriction:input');
  check_id (@() coarse_restriction (L * 1i, block, weight, 2), 'coarse_restriction:input');
  check_id (@() coarse_restriction (L, int32 (block), weight, 2), 'coarse_restriction:input');
  check_id (@() coarse_restriction (L, block, single (weight), 2), 'coarse_restriction:input');
  check_id (@() coarse_restriction (L(:, 1:2), block, weight, 2), 'coarse_restriction:size');
  check_id (@() coarse_restriction (L, [1 1], weight, 2), 'coarse_restriction:size');
  check_id (@() coarse_restriction (L, block, weight, 2.5), 'coarse_restriction:blocks');
  check_id (@() coarse_restriction (L, block, weight, [2 2]), 'coarse_restriction:blocks');
  check_id (@() coarse_restriction (L, block, weight, -1), 'coarse_restriction:blocks');
  check_id (@() coarse_restriction (L, [1 1 3], weight, 2), 'coarse_restriction:nodes');
  check_id (@() coarse_restriction (L, [1 0 2], weight, 2), 'coarse_restriction:nodes');
  check_id (@() coarse_restriction (L, [1 NaN 2], weight, 2), 'coarse_restriction:nodes');
end
