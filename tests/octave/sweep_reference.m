function [Y, accepted, total] = sweep_reference (power, dims, X, A, W, V, K, mode)
% One sweep of the coarse-to-fine fit in plain Octave, written from its
% description independently of the plug-in: the same inputs, the refitted
% (rows cols) x K matrix and the block counts of the summary line. The
% candidate starts at the simplex's centre, as the plug-in's does.
  rows = fix (dims(1)); cols = fix (dims(2)); K = fix (K);
  P = rows * cols;
  Y = reshape (X(1:P * K), P, K);
  A = reshape (A(1:P * K), P, K);
  W = reshape (W(1:4 * K * P), 4, K, P);
  V = reshape (V(1:2 * K), 2, K);
  S = fix (2 ^ power);
  step = fix (S / 2);
  if (step == 0)
    step = 1;
  end
  x = ones (K, 1) / K;
  accepted = 0; total = 0;
  i0 = 1;
  while (i0 <= rows)
    j0 = 1;
    while (j0 <= cols)
      i1 = min (rows, S + i0 - 1);
      j1 = min (cols, S + j0 - 1);
      [ok, x] = optimise_block (x, [i0 i1 j0 j1], Y, A, W, V, mode, rows, cols, K);
      r = i0:i1; c = j0:j1;
      if (ok)
        accepted++;
        [R, C] = ndgrid (r, c);
        Y(R(:) + (C(:) - 1) * rows, :) = repmat (x', numel (R), 1);
      end
      total++;
      j0 += step;
    end
    i0 += step;
  end
end

% Is the block b = [r0 r1 c0 c1] to be replaced, and by which vector.
function [ok, x] = optimise_block (x, b, Y, A, W, V, mode, rows, cols, K)
  pairs = side_pairs (b, rows, cols);
  r = b(1):b(2); c = b(3):b(4);
  orientation = [1 2 1 2];
  [R, C] = ndgrid (r, c);
  block = R(:) + (C(:) - 1) * rows;  % rows outer, columns inner
  block = reshape (reshape (block, numel (r), numel (c))', [], 1);
  root = zeros (K, 1); D = zeros (K, 1);
  E0 = 0;
  for k = 1:K
    a = 0; b = 0;
    for s = 1:4
      w = reshape (W(s, k, pairs{s}(:, 1)), [], 1);
      v = V(orientation(s), k);
      out = Y(pairs{s}(:, 2), k);
      a -= sum (w / v);
      b += sum (w .* out / v);
      E0 += sum (w .* (out - Y(pairs{s}(:, 1), k)) .^ 2 / v);
    end
    E0 -= sum (A(block, k) .* log (Y(block, k) + 1e-9));
    if (mode == 0)
      q = 0.5 * sum (A(block, k));
    else
      q = 0.5 * prod (A(block, k));
    end
    if (mode == 1)
      q *= numel (block);
    end
    root(k) = quadratic_root (a, b, q);
    D(k) = -a;
  end
  x = weighted_projection (x, root, D);
  E1 = block_energy (x, pairs, block, Y, A, W, V, K);
  y = vertex_or_projection (root);
  E2 = block_energy (y, pairs, block, Y, A, W, V, K);
  if (E1 > E2)
    x = y; E1 = E2;
  end
  ok = mode == 1 || E0 > E1;
end

% One [inside outside] list of pixel numbers per side: left, top, right,
% bottom; empty when the outside strip leaves the image.
function pairs = side_pairs (b, rows, cols)
  pix = @(i, j) i(:) + (j(:) - 1) * rows;
  pairs = repmat ({zeros(0, 2)}, 1, 4);
  r0 = b(1); r1 = b(2); c0 = b(3); c1 = b(4);
  r = r0:r1; c = c0:c1;
  if (c0 > 1)
    pairs{1} = [pix(r, c0 + 0 * r), pix(r, c0 - 1 + 0 * r)];
  end
  if (r0 > 1)
    pairs{2} = [pix(r0 + 0 * c, c), pix(r0 - 1 + 0 * c, c)];
  end
  if (c1 < cols)
    pairs{3} = [pix(r, c1 + 0 * r), pix(r, c1 + 1 + 0 * r)];
  end
  if (r1 < rows)
    pairs{4} = [pix(r1 + 0 * c, c), pix(r1 + 1 + 0 * c, c)];
  end
end

function E = block_energy (u, pairs, block, Y, A, W, V, K)
  orientation = [1 2 1 2];
  E = 0;
  for k = 1:K
    for s = 1:4
      w = reshape (W(s, k, pairs{s}(:, 1)), [], 1);
      E += sum (w .* (Y(pairs{s}(:, 2), k) - u(k)) .^ 2 / V(orientation(s), k));
    end
    E -= sum (A(block, k)) * log (u(k) + 1e-9);
  end
end

function y = quadratic_root (a, b, c)
  if (a == 0)
    a = -1e-5;
  end
  y = (-b - sqrt (b * b - 4 * a * c)) / (2 * a);
  if (! isreal (y))
    y = NaN;
  end
end

% The vertex when one positive entry holds all but 1e-5 of the absolute mass.
function [x, hit] = vertex (v)
  [m, j] = first_max (v);
  hit = m > 0 && sum (abs (v)) - m < 1e-5;
  x = zeros (size (v));
  x(j) = 1;
end

function [m, j] = first_max (v)
  m = v(1); j = 1;
  for i = 2:numel (v)
    if (m < v(i))
      m = v(i); j = i;
    end
  end
end

function y = vertex_or_projection (v)
  [y, hit] = vertex (v);
  if (! hit)
    y = simplex_reference (v);
  end
end

% The weighted hyperplane point, then passes that clamp negative entries
% to 0 for good and correct the others; x stays as given when K passes do
% not suffice.
function x = weighted_projection (x, c, D)
  [v, hit] = vertex (c);
  if (hit)
    x = v;
    return;
  end
  K = numel (c);
  g = -1 ./ (sum (1 ./ D) * D);
  y0 = (c - g) + g * sum (c);
  y = y0;
  clamped = false (K, 1);
  for pass = 1:K
    clamped |= y < 0;
    if (! any (y < 0))
      x = y;
      return;
    end
    h = zeros (K, 1);
    h(clamped) = -y0(clamped) - sum (g(clamped) .* y0(clamped)) / sum (g(! clamped));
    y = y0 + g * sum (h) + h;
    y(clamped) = 0;
  end
end
