function test_split_blocks ()
% split_blocks (the Octave build) against a plain Octave reference (the
% strengths by find and max, the components by repeated propagation of the
% smallest label along the strong links): on the near links of pixel graphs
% of an image with an edge, cut into blocks of 4 x 4 pixels, and on random
% matrices stored both ways
% with values that never count, at several thresholds; the worked example,
% empty sizes, part alone and the refused inputs. (test_threads checks its
% output at every thread count.)
  rand ('state', 29);
  for c = {[40 30 3], [7 5 1], [61 43 5], [1 1 1]}
    nr = c{1}(1); nc = c{1}(2); radius = c{1}(3);
    [rows, starts] = window_pair_map ([nr nc], radius, 1);
    n = nr * nc;
    column = repelem ((1:n)', diff (double (starts)));
    [r, q] = ndgrid (0:nr - 1, 0:nc - 1);
    % an image of two halves split by a slanted edge, and some noise
    img = (2 * r(:) + q(:) > nr) + 0.1 * rand (n, 1);
    row = double (rows) + 1;
    L = sparse (row, column, exp (-(img(row) - img(column)) .^ 2 / 0.02), n, n);
    block = floor (r(:) / 4) + floor (q(:) / 4) * ceil (nr / 4) + 1;
    for theta = [0 0.25 0.7 1]
      what = sprintf ('%d x %d pixels, radius %d, theta %g', nr, nc, radius, theta);
      check_split (L, block, max (block), theta, what);
    end
  end

  % both triangles, negative, NaN and Inf values, blocks no node is in
  n = 300; m = 40;
  L = sprand (n, n, 0.04) - sprand (n, n, 0.01);
  [i, j] = find (L);
  L(sub2ind ([n n], i(1:7:end), j(1:7:end))) = NaN;
  L(sub2ind ([n n], i(3:11:end), j(3:11:end))) = Inf;
  block = randi (m - 5, n, 1);
  for theta = [0 0.5 1]
    check_split (L, block', m, theta, sprintf ('both triangles, theta %g', theta));
  end

  L = sparse ([2 3 4 5], [1 2 3 4], [1 0.1 1 1], 5, 5);
  [part, origin] = split_blocks (L, [1 1 1 1 2], 2, 0.5);
  assert (part, [1; 1; 2; 2; 3]);
  assert (origin, [1; 1; 2]);
  assert (split_blocks (L, [1 1 1 1 2], 2, 0), [1; 1; 1; 1; 2]);
  [part, origin] = split_blocks (sparse (0, 0), [], 3, 0.5);
  assert (size (part), [0 1]);
  assert (size (origin), [0 1]);
  check_id (@() split_blocks (L, [1 1 1 1 2], 2), 'split_blocks:nargin');
  check_id (@() three_outputs (L), 'split_blocks:nargin');
  check_id (@() split_blocks (full (L), [1 1 1 1 2], 2, 0.5), 'split_blocks:input');
  check_id (@() split_blocks (L * 1i, [1 1 1 1 2], 2, 0.5), 'split_blocks:input');
  check_id (@() split_blocks (L, int32 ([1 1 1 1 2]), 2, 0.5), 'split_blocks:input');
  check_id (@() split_blocks (L, [1 1 1 1 2], 2, single (0.5)), 'split_blocks:input');
  check_id (@() split_blocks (L(:, 1:4), [1 1 1 1 2], 2, 0.5), 'split_blocks:size');
  check_id (@() split_blocks (L, [1 1 1 1], 2, 0.5), 'split_blocks:size');
  check_id (@() split_blocks (L, [1 1 1 1 2], 2.5, 0.5), 'split_blocks:blocks');
  check_id (@() split_blocks (L, [1 1 1 1 2], [2 2], 0.5), 'split_blocks:blocks');
  check_id (@() split_blocks (L, [1 1 1 1 3], 2, 0.5), 'split_blocks:nodes');
  check_id (@() split_blocks (L, [1 1 1 0 2], 2, 0.5), 'split_blocks:nodes');
  check_id (@() split_blocks (L, [1 1 1 1 2], 2, NaN), 'split_blocks:theta');
  check_id (@() split_blocks (L, [1 1 1 1 2], 2, -0.5), 'split_blocks:theta');
  check_id (@() split_blocks (L, [1 1 1 1 2], 2, [0.5 0.5]), 'split_blocks:theta');
end

function three_outputs (L)
  [a, b, c] = split_blocks (L, [1 1 1 1 2], 2, 0.5);
end

function check_split (L, block, m, theta, what)
  [part, origin] = split_blocks (L, block, m, theta);
  [want, wantOrigin] = split_reference (L, block, m, theta);
  assert (isequal (part, want), '%s: parts differ from the reference', what);
  assert (isequal (origin, wantOrigin), '%s: origins differ from the reference', what);
  assert (isequal (origin(part), block(:)), '%s: origin(part) is not block', what);
  assert (isequal (split_blocks (L, block, m, theta), part), '%s: part alone', what);
end
