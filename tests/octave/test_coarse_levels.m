function test_coarse_levels ()
% The coarser levels of the examples' coarse problems (examples/private,
% copied to a temporary folder so that a test can call them): each level the
% restriction of the one above to blocks within 4 x 4 of its nodes' cells
% (cut along weak links), with orthonormal block vectors and a factor of the
% near links alone (where the level holds them), for the blocks of
% pixels of one scale, for the tiles of two scales and for a grid that lacks
% some of its cells; the blocks of pixels cut at an edge; and the block
% solver started through them, on an image large enough to use two coarse
% levels, finding the eigenpairs that EIGS finds.
  private = use_examples_private ();
  whole = @(T) T + T' - diag (diag (T));

  opts = segment_options ('segment_image', {'k', 'cues', 'radius', 'rate', 'tile', ...
                          'coarseRadius', 'edgeSigma', 'edgeScale', 'featureScale', ...
                          'solver', 'tol'}, struct (), {});
  opts.tol = 1e-3;
  rand ('state', 7);
  % three regions and noise, 161 x 142: 41 x 36 blocks of pixels (1476,
  % solved iteratively), then 11 x 9 blocks of those (dense)
  [c, r] = meshgrid (1:142, 1:161);
  grey = 0.2 + 0.5 * (c > 60) + 0.25 * ((r - 80) .^ 2 + (c - 100) .^ 2 < 900);
  image = min (1, max (0, grey + 0.05 * randn (size (grey))));

  % one scale
  opts.radius = 4;
  [~, features] = read_image (image, 'test');
  [cues.emag, cues.ephase, cues.smoothed] = edge_cues (features, opts.edgeSigma);
  graph = pixel_graph (cues, opts);
  % the normalised affinity itself, before the operator scales W in place
  links = whole (graph.W) + whole (graph.L) + whole (graph.G);
  S = spdiags (1 ./ sqrt (full (sum (links, 2))), 0, rows (links), rows (links));
  A = S * links * S;
  A = (A + A') / 2;
  clear links;
  op = single_scale_operator (graph, 161, 142);
  coarse = op.coarse ();
  check_level (coarse, whole, [41 36], 'blocks of pixels');

  k = 4;
  [V, lambda, info] = leading_eigenvectors (op, k, opts, 'test');
  assert (all (info.residuals <= opts.tol));
  expected = eigs (A, k, 'la', struct ('tol', 1e-12, 'maxit', 3000));
  assert (lambda, sort (expected, 'descend'), 1e-5);
  assert (norm (A * V - V .* lambda'), 0, 2 * opts.tol * sqrt (k));
  % the coarse solve started from the dense level below, not from a fixed
  % block: on this image a fixed start took 21 products, this one 13 (to a
  % tolerance ten times tighter than the fine solve's)
  assert (info.coarseProducts > 0 && info.coarseProducts <= 20, ...
          'the coarse solve took %d products', info.coarseProducts);
  % the blocks of pixels cut at the disk's edge: the pixels on the side of
  % the disk's edge that holds fewer of their block's, counted in the 4 x 4
  % cells and in the blocks cut from them
  disk = (r(:) - 80) .^ 2 + (c(:) - 100) .^ 2 < 900;
  cell = floor ((r(:) - 1) / 4) + floor ((c(:) - 1) / 4) * 41 + 1;
  [~, blockOf] = max (abs (coarse.P), [], 2);
  minority = @(b) sum (min (accumarray (b, disk), accumarray (b, ~disk)));
  assert (minority (blockOf) <= minority (cell) / 4, ...
          'of the %d pixels across the edge in their cell, %d are left in their block', ...
          minority (cell), minority (blockOf));

  % two scales: the tiles on their grid
  opts.tile = 6;
  graph = two_scale_graph (cues, opts);
  assert (numel (graph.tileCells) == size (graph.A, 2));
  op = two_scale_operator (merge_links (graph));
  check_level (op.coarse (), whole, graph.tileGrid, 'tiles');

  % nodes on 70 of the 90 cells of a 10 x 9 grid, all linked alike: every
  % block of the next level within one 4 x 4 group of cells, and every
  % group's nodes in one
  cells = sort (randperm (90, 70))';
  M = sparse (ones (70)) + 70 * speye (70);
  level.Nc = tril (M);
  level.volume = 1 + rand (70, 1);
  level = coarser_level (level, cells, [10 9]);
  check_level (level, whole, [10 9], 'a grid with empty cells');
  next = level.next ();
  [r, c] = ind2sub ([10 9], cells);
  group = floor ((r - 1) / 4) + floor ((c - 1) / 4) * 3 + 1;
  [~, blockOf] = max (abs (next.P), [], 2);
  assert (numel (unique (group)) == size (next.P, 2));
  assert (all (accumarray (blockOf, group, [], @(g) numel (unique (g))) == 1));
  assert (all (accumarray (group, blockOf, [], @(b) numel (unique (b)))(unique (group)) == 1));
end

function check_level (coarse, whole, grid, what)
% COARSE.next the restriction of COARSE to blocks of 4 x 4 of its nodes.
  assert (isfield (coarse, 'next'), '%s: no coarser level', what);
  next = coarse.next ();
  blocks = size (coarse.Nc, 1);
  assert (size (next.P, 1) == blocks, what);
  % fewer blocks than nodes, more than one
  assert (size (next.P, 2) < blocks && size (next.P, 2) > 1, what);
  assert (norm (full (next.P' * next.P) - eye (size (next.P, 2)), 'fro') < 1e-12, ...
          '%s: the block vectors are not orthonormal', what);
  % one block a node, all of its nodes within one 4 x 4 group of cells
  assert (all (sum (next.P ~= 0, 2) == 1), what);
  restricted = full (next.P' * whole (coarse.Nc) * next.P);
  assert (norm (full (whole (next.Nc)) - restricted, 'fro') < 1e-12 * norm (restricted, 'fro'), ...
          '%s: the next level is not the restriction of the level above', what);
  if (isfield (coarse, 'near'))
    % the next level's preconditioner of the level's near links alone: the
    % far links (restricted into Nc) filled its factor in
    restricted = full (next.P' * whole (coarse.near) * next.P);
    assert (norm (full (whole (next.near)) - restricted, 'fro') < 1e-12 * norm (restricted, 'fro'), ...
            '%s: the next level''s factor is not of the near links above', what);
    assert (nnz (next.near) < nnz (next.Nc), '%s: the far links are in the next factor', what);
  end
  % the block vector of the level's leading eigenvector (its degrees' root)
  % is the next level's: constant blocks in the generalised coordinates
  lead = sqrt (coarse.volume);
  assert (norm (next.P * (next.P' * lead) - lead) < 1e-12 * norm (lead), ...
          '%s: the blocks are not weighed by the volumes', what);
  assert (sum (next.volume) - sum (coarse.volume) < 1e-9 * sum (coarse.volume), what);
end
