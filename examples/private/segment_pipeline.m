function [labels, k] = segment_pipeline(name, image, opts, scales)
% The segmentation that SEGMENT_IMAGE and SEGMENT_MULTISCALE share, on the
% graph of one scale (PIXEL_GRAPH) or of two (TWO_SCALE_GRAPH), as SCALES
% says (1, 2, or 'auto': two above TWO_SCALES_ABOVE pixels), with the
% options OPTS that both have parsed. Errors carry <name>:<reason>.
automatic = ischar(opts.k);
plugins = {'window_pair_map', 'pixel_pair_weights', 'lattice_adjacency', 'sym_row_sums', ...
           'diag_scale_sparse', 'broadcast_vector_op', 'unit_norm_columns', 'row_argmax', ...
           'label_block_sums', 'block_gram', 'block_combine', 'lower_sym_product', ...
           'keep_freed_memory', 'coarse_correction', 'coarse_restriction', 'split_blocks'};
if scales ~= 1
  plugins = [plugins, {'tile_labels', 'projected_sym_product'}];
end
needs_plugins(name, plugins);
started = tic;
% The host's allocator keeps freed arrays for the next ones (each stage
% makes many temporary arrays of the image's size, which would otherwise be
% mapped afresh and page-fault at every write), until the segmentation
% ends, on an error too.
keep_freed_memory(true);
release = onCleanup(@() keep_freed_memory(false));
if opts.verbose
  memory_peak(true);
end

t0 = tic;
[grey, features, picture] = read_image(image, name);
[nr, nc] = size(grey);
P = nr * nc;
if ischar(scales)
  scales = 1 + (P > two_scales_above());
end
if isempty(opts.radius)
  % 2 on two scales where they are taken for the memory of a large image
  % (above TWO_SCALES_ABOVE, as 'auto' takes them), where the tiles carry
  % the long links: the seven development scenes scored the same adjusted
  % Rand indices to three places at radius 2 as at 3, or 0.001 lower (at
  % 1182 x 1573, noise 0.02 to 0.15; at 2400 x 3200, noise 0.06 and 0.10,
  % all the same), and at 3 as at 4 (at 900 x 1200 too, noise to 0.20),
  % with 13 pairs a pixel against 25 and 41: at 12 MP the weights as the
  % plug-in returns them and as the host copies them fit in 12 GB at radius
  % 2 only. (The sample scaled to 1.86, 3.0, 4.5 and 6.0 MP mixed coins
  % with background less at 2 than at 3, purity 0.983, 0.982, 0.959 and
  % 0.980 against 0.982, 0.959, 0.936 and 0.949, and at 1887 x 2390 more,
  % 0.935 against 0.957.) 6 otherwise: at radius 4 a scene of nested
  % squares at 240 x 320 and noise 0.10 scored 0.789 on either scale (EIGS
  % the same), at 6 0.998
  opts.radius = 6 - 4 * (scales == 2 && P > two_scales_above());
end
if isempty(opts.tol)
  % the block solver's, on both scales. The leading eigenvalues of an image
  % graph lie within 1e-3 of each other, and a residual that large leaves
  % the vectors of the cluster mixed: on two scales, at 1e-3, the fine solve
  % stopped on the vector after the fourth of nested squares (adjusted Rand
  % index 0.79 at 240 x 320 and noise 0.06; 1.000 at 3e-4), and on the
  % sample (one scale) its labels agreed with EIGS's by 0.911 (0.999 at
  % 3e-4, in 1.17 s against 1.05 s in all)
  opts.tol = 3e-4;
end
[needed, available] = memory_needed(nr, nc, size(features, 3), opts, scales);
if needed > 0.9 * available
  less = 'a smaller ''radius'', a ''rate'' below 1, a smaller ''k''';
  if scales == 1
    less = ['''scales'', 2, ' less];
  end
  error([name ':memory'], ['A %d x %d image needs about %.1f GB here (%s, radius %g), ' ...
        'more than 90 %% of the %.1f GB free: segment a smaller copy of it, or ask for ' ...
        'less (%s).'], nr, nc, needed / 2 ^ 30, scale_text(scales), opts.radius, ...
        available / 2 ^ 30, less);
end
check_size(name, opts, automatic, nr, nc, scales);
[cues.emag, cues.ephase, cues.smoothed] = edge_cues(features, opts.edgeSigma);
stage_time(opts.verbose, sprintf('edge cues of a %d x %d image, %d channel(s)', nr, nc, ...
                                 size(features, 3)), t0);

t0 = tic;
if scales == 1
  graph = pixel_graph(cues, opts);
  what = sprintf('weights (%s) of %d pixel pairs', opts.cues, nnz(graph.W));
else
  graph = two_scale_graph(cues, opts);
  graph = merge_links(graph);
  what = sprintf('two scales: %d pixels, %d tiles, weights (%s) of %d pairs', P, ...
                 size(graph.A, 2), opts.cues, nnz(graph.W));
end
clear cues;
stage_time(opts.verbose, what, t0);

t0 = tic;
if scales == 1
  op = single_scale_operator(graph, nr, nc);
  clear graph;
  stage_time(opts.verbose, 'normalised affinity', t0);
else
  op = two_scale_operator(graph);
  clear graph;
  stage_time(opts.verbose, sprintf('normalised affinity and %d constraints', size(op.A, 2)), t0);
end
s = op.s;
% a large image gives the memory kept from one stage back before the next
% (LEADING_EIGENVECTORS before the basis, and here after the eigenvectors),
% where the next one's arrays do not fit in the holes the last one left
giveBack = P > two_scales_above();
op.giveBack = giveBack;

t0 = tic;
if automatic
  [V, lambda, info] = leading_eigenvectors(op, opts.maxK + 1, opts, name);
  [k, gap] = choose_k(lambda, opts.maxK);
  if gap < 2
    warning([name ':noClearK'], ['%s: no number of regions from 2 to %d stands out (the ' ...
            'largest relative gap of the eigenvalues is %.2f, at %d): %d is only the ' ...
            'coarsest split; give ''k'' for more.'], name, opts.maxK, gap, k, k);
  end
  V = V(:, 1:k);
else
  k = opts.k;
  [V, ~, info] = leading_eigenvectors(op, k, opts, name);
end
clear op;
if giveBack
  % the basis and the weights: the discretisation's arrays, of other
  % sizes, fitted in their holes only in part (at 1.86 MP the stage's peak
  % was 2.72 GB, given back 0.78 GB)
  give_back_kept_memory();
end
stage_time(opts.verbose, sprintf('%d leading eigenvectors (%s%s), largest residual %.2g', ...
                                 size(V, 2), opts.solver, products_text(info), ...
                                 max(info.residuals)), t0);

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
  write_segments(opts.output, picture, labels);
  stage_time(opts.verbose, ['picture written to ' opts.output], t0);
end
if opts.verbose
  fprintf('%s: %.2f s in all\n', name, toc(started));
end
end

function pixels = two_scales_above()
% The pixel count above which 'scales' 'auto' takes two: the single scale's
% graph (radius 6) holds some 85 pairs a pixel against the two scales' 13
% (radius 2) and the tiles' few, and from here its time and memory grow
% past the two scales'.
pixels = 1e6;
end

function text = scale_text(scales)
if scales == 1
  text = 'one scale';
else
  text = 'two scales';
end
end

function text = products_text(info)
% The products the block solver made, for the progress line.
if isfield(info, 'columns')
  text = sprintf(': %d products of %d vectors', info.products, info.columns);
  if isfield(info, 'coarseProducts') && info.coarseProducts > 0
    text = [text, sprintf(', %d on the coarse problem', info.coarseProducts)];
  end
else
  text = '';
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
