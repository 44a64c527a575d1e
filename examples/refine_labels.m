function labels = refine_labels(grey, labels, varargin)
%REFINE_LABELS  Refine a label image with passes of the constrained fit.
%   LABELS = REFINE_LABELS(GREY, LABELS) turns the label image LABELS (values
%   1 to k, the size of the grey image GREY, whose values lie in 0..1) into
%   soft label maps, one channel per region with every pixel's vector on the
%   probability simplex, refits them with passes of COARSE_TO_FINE_FIT from
%   a coarse grid size to a fine one, and returns the label of the largest
%   channel at every pixel.
%
%   What the refinement changes: each pass replaces square blocks of the
%   maps by one common vector where that lowers an energy made of how well
%   each pixel's grey level fits each region (the data weights: the
%   probability of the pixel's grey level under a normal model of each
%   region's grey levels) and of how much the maps change across the
%   block's border (the edge weights, which fall across the image's edges).
%   So labels that disagree with the grey levels and are not held by an
%   edge move to the region that fits; boundaries settle on the image's
%   edges; specks smaller than the blocks that the data does not support are
%   absorbed by their surroundings. Regions are never created.
%
%   LABELS = REFINE_LABELS(GREY, LABELS, NAME, VALUE, ...) sets options:
%     'k'          number of channels (default max(LABELS(:)))
%     'powers'     grid exponents of the passes, coarse to fine (default
%                  3:-1:0: blocks of 8, 4, 2 and 1 pixels)
%     'edgeScale'  grey-level difference at which an edge weight falls to
%                  exp(-1) (default 0.08)
%     'band'       pixels within this many pixels of a boundary start from
%                  a mix of their label and the data; the others from their
%                  label alone (default 2)
%     'verbose'    true to print the summary line of every pass
%                  (default false)
%
%   Example:
%     grey = double(imread('coins.png')) / 255;
%     labels = segment_image(grey, 'k', 8);
%     refined = refine_labels(grey, labels);
%
%   See also COARSE_TO_FINE_FIT, SIMPLEX_PROJECTION, SEGMENT_IMAGE.

[nr, nc] = size(grey);
if ~isequal(size(labels), [nr nc])
  error('refine_labels:size', 'LABELS must have the size of GREY, %d x %d.', nr, nc);
end
if any(labels(:) < 1 | labels(:) ~= fix(labels(:)))
  error('refine_labels:labels', 'LABELS must hold whole numbers from 1 to k.');
end
opts = struct('k', max(labels(:)), 'powers', 3:-1:0, 'edgeScale', 0.08, 'band', 2, ...
              'verbose', false);
for a = 1:2:numel(varargin) - 1
  if ~ischar(varargin{a}) || ~isfield(opts, varargin{a})
    error('refine_labels:options', 'Unknown option %s; the options are k, powers, edgeScale, band and verbose.', ...
          char(varargin{a}));
  end
  opts.(varargin{a}) = varargin{a + 1};
end
K = opts.k;
if K < max(labels(:)) || K > 100
  error('refine_labels:k', 'Option ''k'' must lie from max(LABELS(:)) to 100; got %g.', K);
end
P = nr * nc;
p = (1:P)';

% data weights: how well each pixel's grey level fits each region (a normal
% model of the region's grey levels) times how much of that region lies
% near the pixel, so that far regions of similar grey do not compete
g = grey(:);
reach = 2 ^ max(opts.powers) + 1;
window = ones(reach) / reach ^ 2;
A = zeros(P, K);
for k = 1:K
  mine = labels == k;
  if ~any(mine(:))
    continue;
  end
  mu = mean(g(mine(:)));
  sigma = max(std(g(mine(:))), 0.02);
  share = conv2(double(mine), window, 'same');
  A(:, k) = exp(-(g - mu) .^ 2 / (2 * sigma ^ 2)) / sigma .* (share(:) + 1e-3);
end
A = A ./ max(sum(A, 2), realmin);

% edge weights to the neighbour on the left, above, to the right and below
padded = [grey(1, 1), grey(1, :), grey(1, end); grey(:, 1), grey, grey(:, end); ...
          grey(end, 1), grey(end, :), grey(end, end)];
centre = padded(2:end - 1, 2:end - 1);
neighbours = {padded(2:end - 1, 1:end - 2), padded(1:end - 2, 2:end - 1), ...
              padded(2:end - 1, 3:end), padded(3:end, 2:end - 1)};
W = zeros(4, K, P);
for s = 1:4
  w = exp(-((centre - neighbours{s}) / opts.edgeScale) .^ 2);
  W(s, :, :) = repmat(reshape(w, 1, 1, P), [1 K 1]);
end
V = ones(2, K);

% soft maps: one-hot labels, and near the boundaries the label moved
% toward the data and brought back onto the simplex
X = zeros(P, K);
X(sub2ind([P K], p, labels(:))) = 1;
boundary = false(nr, nc);
boundary(1:end - 1, :) = labels(1:end - 1, :) ~= labels(2:end, :);
boundary(:, 1:end - 1) = boundary(:, 1:end - 1) | labels(:, 1:end - 1) ~= labels(:, 2:end);
near = conv2(double(boundary), ones(2 * opts.band + 1), 'same') > 0;
for q = find(near(:))'
  X(q, :) = simplex_projection(X(q, :) + A(q, :) - 1 / K, K);
end

A = reshape(A, nr, nc, K);
for power = opts.powers
  % each pass prints its summary line; shown only when asked for
  summary = evalc('X = coarse_to_fine_fit(power, [nr nc], X, A, W, V, K, 0);');
  if opts.verbose
    fprintf('%s', summary);
  end
end
labels = reshape(double(row_argmax(reshape(X, P, K))), nr, nc);
end
