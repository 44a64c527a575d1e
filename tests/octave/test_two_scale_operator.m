function test_two_scale_operator ()
% The two-scale operator of the examples (examples/private, copied to a
% temporary folder so that a test can call it): its product symmetric and
% within the constraints, and its coarse problem's preconditioner keeping a
% residual within them without a projection of its own, on images whose
% sizes the tiles do not divide.
  here = fileparts (mfilename ('fullpath'));
  folder = tempname ();
  mkdir (folder);
  cleanup = onCleanup (@() remove_folder (folder));
  private = fullfile (here, '..', '..', 'examples', 'private');
  files = dir (fullfile (private, '*.m'));
  for k = 1:numel (files)
    copy_plain (fullfile (private, files(k).name), fullfile (folder, files(k).name));
  end
  addpath (folder);
  unpath = onCleanup (@() rmpath (folder));

  opts = segment_options ('segment_image', {'k', 'cues', 'radius', 'rate', 'tile', ...
                          'coarseRadius', 'edgeSigma', 'edgeScale', 'featureScale'}, ...
                          struct ('radius', 4), {});
  rand ('state', 4);
  for s = [43 61 4; 50 37 6]'
    opts.tile = s(3);
    [~, features] = read_image (rand (s(1), s(2)), 'test');
    [cues.emag, cues.ephase, cues.smoothed] = edge_cues (features, opts.edgeSigma);
    op = two_scale_operator (two_scale_graph (cues, opts));
    what = sprintf ('%d x %d, tiles of %d', s);
    inside = @(Y) norm (op.project (Y) - Y, 'fro') / norm (Y, 'fro');
    X = op.project (rand (op.n, 5) - 0.5);
    Y = op.apply (X);
    assert (inside (Y) < 1e-13, '%s: the product leaves the constraints', what);
    assert (abs (X(:, 1)' * op.apply (X(:, 2)) - X(:, 2)' * op.apply (X(:, 1))) < 1e-12, ...
            '%s: the product is not symmetric', what);
    coarse = op.coarse ();
    R = Y - X .* (1:5);
    Z = coarse.precondition (R);
    assert (inside (Z) < 1e-13, '%s: the preconditioner leaves the constraints (%g)', ...
            what, inside (Z));
  end
end
