function labels = segment_multiscale(image, varargin)
%SEGMENT_MULTISCALE  Segment an image on a graph of two scales tied by constraints.
%   LABELS = SEGMENT_MULTISCALE(IMAGE) segments IMAGE (a grey or colour image
%   of any numeric class, or the name of an image file) into 8 regions and
%   returns the label image, values 1 to k, as SEGMENT_IMAGE does, but on a
%   graph of two scales:
%     - fine nodes, one per pixel, joined to the pixels within a small
%       radius;
%     - coarse nodes, one per tile of TILE_LABELS (a grid of square tiles),
%       placed at the tile's centre and joined to the tiles within a radius
%       on the tile grid, so that they reach far across the image;
%   and the constraint that every coarse node equals the mean of its tile's
%   fine pixels. Both scales are weighed by PIXEL_PAIR_WEIGHTS in mode
%   'multiscale': the geometric mean of a grey-level similarity and the
%   intervening contour on the full-resolution image, plus a tenth of the
%   contour cue, with option 'location' placing every node at its pixel.
%   The eigenvectors of the normalised affinity restricted to the
%   constraints come from EIGS with PROJECTED_SYM_PRODUCT (the constraint
%   matrix and the triangular factor of its QR factorisation); the fine
%   part is discretised as in SEGMENT_IMAGE.
%
%   When to prefer it: on a large image a single-scale graph must be dense
%   to link distant pixels, and its regions break up along weak cues; the
%   coarse scale links the whole image with few edges, so regions hold
%   together over long distances at the cost of following fine detail less
%   closely than a dense single-scale graph.
%
%   LABELS = SEGMENT_MULTISCALE(IMAGE, NAME, VALUE, ...) sets options:
%     'k'             number of regions (default 8)
%     'radius'        radius of the fine graph in pixels (default 3)
%     'tile'          side of a coarse tile in pixels (default 6)
%     'coarseRadius'  radius of the coarse graph in tiles (default 3)
%     'edgeScale'     contrast of an edge that lowers an affinity across it
%                     to exp(-1), on the image scaled to 0..1 (default 0.08)
%     'greyScale'     grey-level difference that lowers the similarity cue
%                     to exp(-1) (default 0.2)
%     'output'        PNG file for the picture of SEGMENT_IMAGE (default '')
%     'verbose'       true to print one line per stage with its time
%
%   Example:
%     labels = segment_multiscale('coins.png', 'k', 8, 'output', 'two_scales.png');
%
%   See also SEGMENT_IMAGE, TILE_LABELS, PROJECTED_SYM_PRODUCT.

who = 'segment_multiscale';
rules = option_rules();
opts = parse_name_value(who, ...
    struct('k', 8, 'radius', 3, 'tile', 6, 'coarseRadius', 3, 'edgeScale', 0.08, ...
           'greyScale', 0.2, 'output', '', 'verbose', false), ...
    struct('k', {rules.whole2}, 'radius', {rules.radius}, 'tile', {rules.whole2}, ...
           'coarseRadius', {rules.radius}, 'edgeScale', {rules.positive}, ...
           'greyScale', {rules.positive}, 'output', {rules.file}, 'verbose', {rules.flag}), ...
    varargin);
needs_plugins(who, {'window_pair_map', 'tile_labels', 'pixel_pair_weights', 'sym_row_sums', ...
                    'diag_scale_sparse', 'projected_sym_product', 'broadcast_vector_op', ...
                    'unit_norm_columns', 'row_argmax', 'label_block_sums'});
t0 = tic;
grey = read_grey(image, who);
[nr, nc] = size(grey);
P = nr * nc;
if P < 2 * opts.tile ^ 2 || opts.k > P
  error('segment_multiscale:imageSize', ...
        'The image must have at least 2 tiles of %d x %d pixels and no fewer pixels than k (%d).', ...
        opts.tile, opts.tile, opts.k);
end
[emag, ephase] = edge_cues(grey);
stage_time(opts.verbose, 'edge cues', t0);

t0 = tic;
[fineRows, fineStarts] = window_pair_map([nr nc], opts.radius);
% tiles of about tile x tile pixels; pixels that no tile covers (the image
% does not divide evenly) keep label 0 and belong to no constraint
tr = max(1, floor(nr / opts.tile));
tc = max(1, floor(nc / opts.tile));
tiles = tile_labels(nr, nc, tr, tc);
[coarseRows, coarseStarts, centres, members] = coarse_scale(tiles, tr, tc, opts.coarseRadius);
T = numel(centres);
N = P + T;
rows = [fineRows; uint32(coarseRows) + uint32(P)];
starts = [fineStarts(1:end - 1); uint32(coarseStarts) + fineStarts(end)];
stage_time(opts.verbose, sprintf('two scales: %d pixels, %d tiles, %d pairs', P, T, numel(rows)), t0);

t0 = tic;
W = pixel_pair_weights(rows, starts, struct('mode', 'multiscale', ...
    'emag', emag / opts.edgeScale, 'ephase', ephase, 'isPhase', 1, ...
    'F', grey / opts.greyScale, 'location', int32([(1:P)'; centres])));
clear rows starts fineRows fineStarts;
d = sym_row_sums(W);
s = 1 ./ sqrt(d);
W = diag_scale_sparse(W, s, s);
stage_time(opts.verbose, 'multiscale weights, normalised', t0);

t0 = tic;
% coarse node t minus the mean of its pixels is 0, in the coordinates of
% the normalised problem (y = D^(1/2) x)
counts = accumarray(members(:, 2), 1, [T 1]);
A = sparse([members(:, 1); P + (1:T)'], [members(:, 2); (1:T)'], ...
           [-1 ./ counts(members(:, 2)); ones(T, 1)], N, T);
A = diag_scale_sparse(A, s, []);
R = qr(A, 0);   % no column pivoting: A'*A = R'*R
stage_time(opts.verbose, sprintf('%d constraints and their QR factor', T), t0);

t0 = tic;
eopts = struct('issym', true, 'isreal', true, 'tol', 1e-3, 'maxit', 500, 'disp', 0, ...
               'p', min(N, max(2 * opts.k + 1, 20)), 'v0', start_vector(N));
[V, ~] = eigs(@(y) projected_sym_product(y, W, A, R), N, opts.k, 'la', eopts);
stage_time(opts.verbose, sprintf('%d leading constrained eigenvectors', opts.k), t0);

t0 = tic;
V = broadcast_vector_op(V(1:P, :), s(1:P), '.*', 'col');
labels = reshape(discretise_embedding(unit_norm_columns(V')'), nr, nc);
stage_time(opts.verbose, 'discretisation of the fine scale', t0);
if ~isempty(opts.output)
  write_segments(opts.output, grey, labels);
end
end

function [rows, starts, centres, members] = coarse_scale(tiles, tr, tc, radius)
% The tiles that hold pixels, their centre pixels (1-based), the pixel-tile
% membership, and the pair list of the tile grid within radius, 0-based, in
% the numbering of the tiles kept.
[nr, nc] = size(tiles);
[r, c] = ndgrid(1:nr, 1:nc);
covered = tiles(:) > 0;
ids = unique(tiles(covered));
number = zeros(tr * tc, 1);
number(ids) = 1:numel(ids);
members = [find(covered), number(tiles(covered))];
rowMean = accumarray(members(:, 2), r(covered)) ./ accumarray(members(:, 2), 1);
colMean = accumarray(members(:, 2), c(covered)) ./ accumarray(members(:, 2), 1);
centres = int32(round(rowMean) + (round(colMean) - 1) * nr);
[gridRows, gridStarts] = window_pair_map([tr tc], radius);
% pairs of the whole tile grid, reduced to the tiles kept
j = repelem((1:tr * tc)', diff(double(gridStarts)));
i = double(gridRows) + 1;
keep = number(i) > 0 & number(j) > 0;
i = number(i(keep));
j = number(j(keep));
rows = int32(i - 1);
starts = int32([0; cumsum(accumarray(j, 1, [numel(ids) 1]))]);
end
