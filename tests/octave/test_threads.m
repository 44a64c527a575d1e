function test_threads ()
% Every plug-in that shares its work among threads, in Octave (64-bit
% indices): the same bits with OMP_NUM_THREADS at 1, 2, 7 and 15 (read at
% every call), on inputs large enough for fifteen threads, the block forms of
% the products against their vector calls, and the threaded results against
% Octave's own operations.
  old = getenv ('OMP_NUM_THREADS');
  restore = onCleanup (@() setenv ('OMP_NUM_THREADS', old));
  counts = [1 2 7 15];
  results = cell (size (counts));
  for k = 1:numel (counts)
    setenv ('OMP_NUM_THREADS', sprintf ('%d', counts(k)));
    results{k} = compute_all ();
  end
  names = fieldnames (results{1});
  for k = 2:numel (counts)
    for f = 1:numel (names)
      assert (same_bits (results{k}.(names{f}), results{1}.(names{f})), ...
              sprintf ('%s with %d threads', names{f}, counts(k)));
    end
  end
  check_against_octave (results{end});
end

% Every parallel plug-in once, on fixed inputs: a 220 x 150 image with
% radius 5 (about two million entries) and dense arrays of 150000 x 16.
function r = compute_all ()
  nr = 220; nc = 150; n = nr * nc;
  [rows, starts] = window_pair_map ([nr nc], 5);
  r.rows = rows;
  r.starts = starts;
  img = reshape (mod ((1:n)' * 0.618034, 1), nr, nc);
  r.W = pixel_pair_weights (rows, starts, struct ('mode', 'F', 'F', [img(:), img(:).^2] / 0.2));
  r.IC = pixel_pair_weights (rows, starts, struct ('mode', 'IC', 'emag', img, ...
                                                   'ephase', floor (3 * img), 'isPhase', 1));
  r.hist = hist_weights (img);
  W = r.W;
  r.d = sym_row_sums (W);
  d = 1 ./ sqrt (r.d);
  r.N = diag_scale_sparse (W, d, d);
  x = mod ((1:n)' * 0.754877, 1) - 0.5;
  r.y = lower_sym_product (x, r.N);
  A = sparse ((1:n)', mod ((0:n-1)', 3) + 1, 1, n, 3);
  R = qr (A, 0);
  r.p = projected_sym_product (x, r.N, A, R);
  % the block forms, each column the bits of the vector call on it
  X = [x, mod((1:n)' * [0.3; 0.7; 0.9; 0.1]', 1) - 0.5];
  r.Y = lower_sym_product (X, r.N);
  r.P = projected_sym_product (X, r.N, A, R);
  [block, weight] = restriction_blocks (nr, nc, x);
  r.restricted = coarse_restriction (r.N, block, weight, max (block));
  [r.part, r.origin] = split_blocks (r.N, block, max (block), 0.5);
  for j = 1:columns (X)
    assert (same_bits (r.Y(:, j), lower_sym_product (X(:, j), r.N)), ...
            'lower_sym_product, column %d', j);
    assert (same_bits (r.P(:, j), projected_sym_product (X(:, j), r.N, A, R)), ...
            'projected_sym_product, column %d', j);
  end

  m = 150000; k = 16;
  X = reshape (mod ((1:m*k)' * 0.569840, 1) - 0.5, m, k);
  r.unit = unit_norm_columns (X);
  Y = X + 0;                                   % storage of its own
  unit_norm_columns (Y);
  r.unitInPlace = Y;
  r.argmax = row_argmax (floor (4 * X));
  labels = int32 (1 + mod ((0:m-1)' * 7, k));
  r.sums = label_block_sums (labels, X);
  r.col = broadcast_vector_op (X, X(:, 1), '.*', 'col');
  r.row = broadcast_vector_op (single (X), single (1:k), '.*', 'row');
  Z = X + 0;
  broadcast_vector_op (Z, X(:, 2), '.*', 'col');
  r.colInPlace = Z;
  K = reshape (mod ((1:k*12)' * 0.381966, 1) - 0.5, k, 12);
  r.gram = block_gram (X, X(:, 1:12) .^ 2);
  r.gramSym = block_gram (X);
  r.combine = block_combine (X, K);
  C = X + 0;                                   % storage of its own
  block_combine (C, K);
  r.combineInPlace = C;
  A = X + 0;                                   % added into its own columns
  block_combine (A, K(1:10, :), A, 5);
  r.combineAdded = A;
end

% Blocks of 4 x 4 pixels of an nr x nc image and weights of both signs.
function [block, weight] = restriction_blocks (nr, nc, x)
  [r, q] = ndgrid (0:nr - 1, 0:nc - 1);
  block = floor (r(:) / 4) + floor (q(:) / 4) * ceil (nr / 4) + 1;
  weight = x + 0.1;
end

% Mode "hist" on the 90 x 70 corner of the image (about 150 thousand entries).
function W = hist_weights (img)
  nr = 90; nc = 70; n = nr * nc;
  [rows, starts] = window_pair_map ([nr nc], 3);
  sub = img(1:nr, 1:nc);
  bins = reshape ([sub(:), 1 - sub(:), sub(:).^2], n, 1, 3);
  W = pixel_pair_weights (rows, starts, struct ('mode', 'hist', 'F', bins, 'hist', sub, ...
                                                'map', (1:n)', 'ephase', floor (3 * sub), ...
                                                'isPhase', 1));
end

function same = same_bits (a, b)
  same = strcmp (class (a), class (b)) && isequal (size (a), size (b)) ...
         && issparse (a) == issparse (b) && iscomplex (a) == iscomplex (b);
  if (! same)
    return;
  end
  if (issparse (a))
    same = nnz (a) == nnz (b);
    [ia, ja, va] = find (a);
    [ib, jb, vb] = find (b);
    same = same && isequal (ia, ib) && isequal (ja, jb) && isequal (bits (va), bits (vb));
  else
    same = isequal (bits (real (a)), bits (real (b))) && isequal (bits (imag (a)), bits (imag (b)));
  end
end

function u = bits (v)
  if (isa (v, 'double'))
    u = typecast (v(:), 'uint64');
  elseif (isa (v, 'single'))
    u = typecast (v(:), 'uint32');
  else
    u = v(:);
  end
end

% The threaded results are the operations they stand for.
function check_against_octave (r)
  S = r.W + tril (r.W, -1)';
  assert (r.d, full (sum (S, 2)), 1e-12 * max (r.d));
  d = 1 ./ sqrt (r.d);
  n = numel (d);
  x = mod ((1:n)' * 0.754877, 1) - 0.5;
  N = spdiags (d, 0, n, n) * S * spdiags (d, 0, n, n);
  assert (r.y, N * x, 1e-12);
  X = [x, mod((1:n)' * [0.3; 0.7; 0.9; 0.1]', 1) - 0.5];
  assert (r.Y, N * X, 1e-12);
  A = sparse ((1:n)', mod ((0:n-1)', 3) + 1, 1, n, 3);
  P = @(v) v - A * ((A' * A) \ (A' * v));
  assert (r.p, P (N * P (x)), 1e-12);
  assert (r.P, P (N * P (X)), 1e-12);
  assert (norm (A' * r.p, inf) < 1e-9);
  [block, weight] = restriction_blocks (220, 150, x);
  Pb = sparse ((1:n)', block, weight, n, max (block));
  want = tril (Pb' * N * Pb);
  assert (norm (r.restricted - want, 1) <= 1e-12 * norm (want, 1));
  [part, origin] = split_reference (r.N, block, max (block), 0.5);
  assert (isequal (r.part, part) && isequal (r.origin, origin));
  m = 150000; k = 16;
  X = reshape (mod ((1:m*k)' * 0.569840, 1) - 0.5, m, k);
  assert (r.unit, X ./ sqrt (sum (X.^2, 1)), 1e-15);
  [~, idx] = max (floor (4 * X), [], 2);
  assert (r.argmax, int32 (idx));
  labels = 1 + mod ((0:m-1)' * 7, k);
  assert (r.sums, sparse (labels, 1:m, 1, k, m) * X, 1e-10);
  assert (r.col, X .* X(:, 1), 0);
  rel = @(a, b) norm (a - b, 'fro') / norm (b, 'fro');
  assert (rel (r.gram, X' * X(:, 1:12) .^ 2) < 1e-12);
  assert (rel (r.gramSym, X' * X) < 1e-12 && isequal (r.gramSym, r.gramSym'));
  K = reshape (mod ((1:k*12)' * 0.381966, 1) - 0.5, k, 12);
  assert (rel (r.combine, X * K) < 1e-12);
  assert (same_bits (r.combineInPlace, [r.combine, X(:, 13:end)]));
end
