function test_two_scale_operator ()
% The two-scale operator of the examples (examples/private, copied to a
% temporary folder so that a test can call it): its product that of the
% normalised sum of the graph's three kinds of links, projected, formed
% densely; symmetric and within the constraints; its coarse problem the
% restriction of that sum; and its preconditioner keeping a residual within
% the constraints without a projection of its own, on images whose sizes
% the tiles do not divide.
  private = use_examples_private ();

  opts = segment_options ('segment_image', {'k', 'cues', 'radius', 'rate', 'tile', ...
                          'coarseRadius', 'edgeSigma', 'edgeScale', 'featureScale'}, ...
                          struct ('radius', 4), {});
  rand ('state', 4);
  for s = [43 61 4; 50 37 6]'
    opts.tile = s(3);
    [~, features] = read_image (rand (s(1), s(2)), 'test');
    [cues.emag, cues.ephase, cues.smoothed] = edge_cues (features, opts.edgeSigma);
    graph = two_scale_graph (cues, opts);
    op = two_scale_operator (merge_links (graph));
    what = sprintf ('%d x %d, tiles of %d', s);
    inside = @(Y) norm (op.project (Y) - Y, 'fro') / norm (Y, 'fro');
    X = op.project (rand (op.n, 5) - 0.5);
    Y = op.apply (X);
    % the dense reference: W, L and G from their lower triangles, G among
    % the tiles, which follow the pixels
    whole = @(T) full (T + T' - diag (diag (T)));
    tiles = size (graph.A, 2);
    links = whole (graph.W) + whole (graph.L) + ...
            blkdiag (zeros (op.n - tiles), whole (graph.G));
    scale = 1 ./ sqrt (sum (links, 2));
    normalised = scale .* links .* scale';
    want = op.project (normalised * op.project (X));
    assert (norm (Y - want, 'fro') < 1e-12 * norm (want, 'fro'), ...
            '%s: the product is not that of the normalised links', what);
    assert (inside (Y) < 1e-13, '%s: the product leaves the constraints', what);
    assert (abs (X(:, 1)' * op.apply (X(:, 2)) - X(:, 2)' * op.apply (X(:, 1))) < 1e-12, ...
            '%s: the product is not symmetric', what);
    coarse = op.coarse ();
    restricted = coarse.P' * normalised * coarse.P;
    assert (norm (whole (coarse.Nc) - restricted, 'fro') < 1e-12 * norm (restricted, 'fro'), ...
            '%s: the coarse problem is not the restriction of the operator', what);
    R = Y - X .* (1:5);
    Z = coarse.precondition (R);
    assert (inside (Z) < 1e-13, '%s: the preconditioner leaves the constraints (%g)', ...
            what, inside (Z));
  end
end
