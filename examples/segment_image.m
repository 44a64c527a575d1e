function [labels, k] = segment_image(image, varargin)
%SEGMENT_IMAGE  Segment an image into k regions with the pixgraph plug-ins.
%   LABELS = SEGMENT_IMAGE(IMAGE) segments IMAGE into 8 regions and returns
%   LABELS, a double matrix of the image's rows and columns holding a region
%   number from 1 to k at every pixel. IMAGE is a grey or colour image of any
%   numeric or logical class, or the name of an image file.
%
%   LABELS = SEGMENT_IMAGE(IMAGE, NAME, VALUE, ...) sets options:
%     'k'          number of regions (default 8)
%     'radius'     pixels within this distance are joined in the graph
%                  (default 6); the graph grows with radius^2
%     'rate'       fraction of the pairs in each window kept, at random,
%                  from 0 (exclusive) to 1 (default 1: all of them)
%     'edgeScale'  the grey-level contrast of an edge that lowers the affinity
%                  of the pixels on its two sides to exp(-1), on an image
%                  scaled to 0..1 (default 0.08)
%     'refine'     true to refine the regions with passes of the constrained
%                  fit (REFINE_LABELS): boundaries settle on the image's edges
%                  and specks that the grey levels do not support are absorbed
%                  (default false)
%     'output'     name of a PNG file to write: the image with the region
%                  boundaries drawn over it, beside a colour map of the
%                  regions (default '': none)
%     'verbose'    true to print one line per stage with its time
%                  (default false)
%
%   How it works: the grey levels (colour is converted) are filtered with
%   oriented derivative filters, giving an edge magnitude and a phase label
%   per orientation. WINDOW_PAIR_MAP lists the pixel pairs within the radius,
%   PIXEL_PAIR_WEIGHTS weighs each pair by the strongest edge that the
%   segment between the two pixels crosses (mode 'IC'), and a weak link
%   between lattice neighbours (LATTICE_ADJACENCY) keeps the graph connected.
%   SYM_ROW_SUMS gives the degrees d and DIAG_SCALE_SPARSE the normalised
%   affinity D^(-1/2)*W*D^(-1/2). EIGS finds its k leading eigenvectors,
%   applying it with LOWER_SYM_PRODUCT, from a fixed start vector, so the same
%   image gives the same labels on every run. The rows of the embedding, scaled back by
%   D^(-1/2) (BROADCAST_VECTOR_OP) and brought to unit length
%   (UNIT_NORM_COLUMNS), are turned into labels by alternating a row-wise
%   arg-max (ROW_ARGMAX) with the rotation that best aligns the embedding
%   with the labels (the SVD of LABEL_BLOCK_SUMS), until the labels settle.
%
%   The plug-ins must be on the path: run pixgraph_build and pixgraph_setup
%   in the matlab folder, or add the folder that holds the built plug-ins.
%
%   Example:
%     labels = segment_image('coins.png', 'k', 8, 'output', 'segments.png');
%     imagesc(labels); axis image
%
%   See also SEGMENT_MULTISCALE, REFINE_LABELS, WINDOW_PAIR_MAP,
%   PIXEL_PAIR_WEIGHTS, LOWER_SYM_PRODUCT.

who = 'segment_image';
rules = option_rules();
opts = parse_name_value(who, ...
    struct('k', 8, 'radius', 6, 'rate', 1, 'edgeScale', 0.08, 'refine', false, ...
           'output', '', 'verbose', false), ...
    struct('k', {rules.whole2}, 'radius', {rules.radius}, 'rate', {rules.rate}, ...
           'edgeScale', {rules.positive}, 'refine', {rules.flag}, 'output', {rules.file}, ...
           'verbose', {rules.flag}), varargin);
needs_plugins(who, {'window_pair_map', 'pixel_pair_weights', 'lattice_adjacency', 'sym_row_sums', ...
                    'diag_scale_sparse', 'lower_sym_product', 'broadcast_vector_op', ...
                    'unit_norm_columns', 'row_argmax', 'label_block_sums'});
clock = tic;

t0 = tic;
grey = read_grey(image, who);
[nr, nc] = size(grey);
if nr * nc < 2
  error('segment_image:imageSize', 'The image must have at least 2 pixels; it has %d.', nr * nc);
end
if opts.k > nr * nc
  error('segment_image:k', 'Option ''k'' (%d) must not exceed the number of pixels (%d).', ...
        opts.k, nr * nc);
end
[emag, ephase] = edge_cues(grey);
stage_time(opts.verbose, sprintf('edge cues of a %d x %d image', nr, nc), t0);

t0 = tic;
[rows, starts] = window_pair_map([nr nc], opts.radius, opts.rate);
stage_time(opts.verbose, sprintf('pixel pairs within radius %g: %d', opts.radius, numel(rows)), t0);

t0 = tic;
W = pixel_pair_weights(rows, starts, struct('mode', 'IC', 'emag', emag / opts.edgeScale, ...
                                            'ephase', ephase, 'isPhase', 1));
clear rows starts;
% A weak link between lattice neighbours keeps the graph connected: regions
% cut off completely would give the eigenvalue 1 several times, and a
% Krylov solver finds only one copy of it.
W = W + 0.03 * tril(lattice_adjacency(nr, nc, 4));
stage_time(opts.verbose, 'intervening-contour weights', t0);

t0 = tic;
d = sym_row_sums(W);
s = 1 ./ sqrt(d);
W = diag_scale_sparse(W, s, s);
stage_time(opts.verbose, 'normalised affinity', t0);

t0 = tic;
V = leading_eigenvectors(W, opts.k);
clear W;
stage_time(opts.verbose, sprintf('%d leading eigenvectors', opts.k), t0);

t0 = tic;
V = broadcast_vector_op(V, s, '.*', 'col');
labels = reshape(discretise_embedding(unit_norm_columns(V')'), nr, nc);
stage_time(opts.verbose, 'discretisation', t0);

if opts.refine
  t0 = tic;
  labels = refine_labels(grey, labels, 'k', opts.k, 'edgeScale', opts.edgeScale);
  stage_time(opts.verbose, 'refinement', t0);
end
if ~isempty(opts.output)
  t0 = tic;
  write_segments(opts.output, grey, labels);
  stage_time(opts.verbose, ['picture written to ' opts.output], t0);
end
if opts.verbose
  fprintf('segment_image: %.2f s in all\n', toc(clock));
end
k = opts.k;
end

function V = leading_eigenvectors(W, k)
% The k leading eigenvectors of the symmetric matrix whose lower triangle is
% W, to a tolerance that suits segmentation rather than machine precision.
n = size(W, 1);
if k >= n - 1
  % too few pixels for an iterative solver: the full symmetric matrix
  full_w = full(W + tril(W, -1)');
  [V, D] = eig((full_w + full_w') / 2);
  [~, order] = sort(diag(D), 'descend');
  V = V(:, order(1:k));
else
  eopts = struct('issym', true, 'isreal', true, 'tol', 1e-3, 'maxit', 500, 'disp', 0, ...
                 'p', min(n, max(2 * k + 1, 40)), 'v0', start_vector(n));
  [V, ~] = eigs(@(x) lower_sym_product(x, W), n, k, 'la', eopts);
end
end
