function [labels, k] = segment_pipeline(name, image, opts, scales)
% The segmentation that SEGMENT_IMAGE and SEGMENT_MULTISCALE share, on the
% graph of one scale (PIXEL_GRAPH) or of two (TWO_SCALE_GRAPH), as SCALES
% says, with the options OPTS that both have parsed. Errors carry
% <name>:<reason>.
automatic = ischar(opts.k);
plugins = {'window_pair_map', 'pixel_pair_weights', 'lattice_adjacency', 'sym_row_sums', ...
           'diag_scale_sparse', 'broadcast_vector_op', 'unit_norm_columns', 'row_argmax', ...
           'label_block_sums'};
if scales == 1
  plugins = [plugins, {'lower_sym_product'}];
else
  plugins = [plugins, {'tile_labels', 'projected_sym_product'}];
end
needs_plugins(name, plugins);
started = tic;

t0 = tic;
[grey, features] = read_image(image, name);
[nr, nc] = size(grey);
P = nr * nc;
check_size(name, opts, automatic, nr, nc, scales);
[cues.emag, cues.ephase, cues.smoothed] = edge_cues(features, opts.edgeSigma);
stage_time(opts.verbose, sprintf('edge cues of a %d x %d image, %d channel(s)', nr, nc, ...
                                 size(features, 3)), t0);

t0 = tic;
if scales == 1
  W = pixel_graph(cues, opts);
  what = sprintf('weights (%s) of %d pixel pairs', opts.cues, nnz(W));
else
  [W, A] = two_scale_graph(cues, opts);
  what = sprintf('two scales: %d pixels, %d tiles, weights (%s) of %d pairs', P, ...
                 size(A, 2), opts.cues, nnz(W));
end
clear cues;
stage_time(opts.verbose, what, t0);

t0 = tic;
d = sym_row_sums(W);
s = 1 ./ sqrt(d);
W = diag_scale_sparse(W, s, s);
N = size(W, 1);
if scales == 1
  apply = @(X) lower_sym_product(X, W);
  stage_time(opts.verbose, 'normalised affinity', t0);
else
  % the constraints in the coordinates of the normalised problem (y = D^(1/2) x)
  A = diag_scale_sparse(A, s, []);
  R = qr(A, 0);   % no column pivoting: A'*A = R'*R
  apply = @(X) projected_sym_product(X, W, A, R);
  stage_time(opts.verbose, sprintf('normalised affinity, %d constraints and their QR factor', ...
                                   size(A, 2)), t0);
end

t0 = tic;
if automatic
  [V, lambda] = leading_eigenvectors(apply, N, opts.maxK + 1);
  k = choose_k(lambda, opts.maxK);
  V = V(:, 1:k);
else
  k = opts.k;
  V = leading_eigenvectors(apply, N, k);
end
clear apply W A R;
stage_time(opts.verbose, sprintf('%d leading eigenvectors', size(V, 2)), t0);

t0 = tic;
V = broadcast_vector_op(V(1:P, :), s(1:P), '.*', 'col');
labels = reshape(discretise_embedding(unit_norm_columns(V')'), nr, nc);
stage_time(opts.verbose, sprintf('discretisation into %d regions', k), t0);

if opts.refine
  t0 = tic;
  labels = refine_labels(features, labels, 'k', k, 'edgeScale', opts.edgeScale);
  stage_time(opts.verbose, 'refinement', t0);
end
if ~isempty(opts.output)
  t0 = tic;
  write_segments(opts.output, grey, labels);
  stage_time(opts.verbose, ['picture written to ' opts.output], t0);
end
if opts.verbose
  fprintf('%s: %.2f s in all\n', name, toc(started));
end
end

function check_size(name, opts, automatic, nr, nc, scales)
% The image must hold the regions asked for, and two scales need tiles.
P = nr * nc;
if P < 2
  error([name ':imageSize'], 'The image must have at least 2 pixels; it has %d.', P);
end
if scales == 2 && (nr < opts.tile || nc < opts.tile || P < 2 * opts.tile ^ 2)
  error([name ':imageSize'], ...
        'The image (%d x %d) must hold at least 2 tiles of %d x %d pixels for two scales.', ...
        nr, nc, opts.tile, opts.tile);
end
if automatic && opts.maxK >= P
  error([name ':k'], 'Option ''maxK'' (%d) must be below the number of pixels (%d).', ...
        opts.maxK, P);
elseif ~automatic && opts.k > P
  error([name ':k'], 'Option ''k'' (%d) must not exceed the number of pixels (%d).', ...
        opts.k, P);
end
end
