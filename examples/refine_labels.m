function labels = refine_labels(image, labels, varargin)
%REFINE_LABELS  Refine a label image with passes of the constrained fit.
%   LABELS = REFINE_LABELS(IMAGE, LABELS) turns the label image LABELS
%   (values 1 to k, of the rows and columns of IMAGE) into soft label maps,
%   one channel per region with every pixel's vector on the probability
%   simplex, refits them with passes of COARSE_TO_FINE_FIT from a coarse
%   grid size to a fine one, and returns the label of the largest channel at
%   every pixel. IMAGE holds the values the regions are told apart by, on
%   the 0..1 scale: a grey image, or rows x columns x c channels (such as
%   CIE Lab / 100, as SEGMENT_IMAGE passes it).
%
%   What the refinement changes: each pass replaces square blocks of the
%   maps by one common vector where that lowers an energy made of how well
%   each pixel's values fit each region (the data weights: the probability
%   of the pixel's values under a normal model of each region's values, one
%   channel at a time) and of how much the maps change across the block's
%   border (the edge weights, which fall across the image's edges). So
%   labels that disagree with the image and are not held by an edge move to
%   the region that fits; boundaries settle on the image's edges; specks
%   smaller than the blocks that the data does not support are absorbed by
%   their surroundings. Regions are never created.
%
%   LABELS = REFINE_LABELS(IMAGE, LABELS, NAME, VALUE, ...) sets options
%   (names in any case):
%     'k'          number of channels, from max(LABELS(:)) to 100 (default
%                  max(LABELS(:)))
%     'powers'     grid exponents of the passes, coarse to fine, whole
%                  numbers from 0 to 10 (default 3:-1:0: blocks of 8, 4, 2
%                  and 1 pixels)
%     'edgeScale'  difference of values (the distance over all channels) at
%                  which an edge weight falls to exp(-1) (default 0.08)
%     'band'       pixels within this many pixels of a boundary start from
%                  a mix of their label and the data; the others from their
%                  label alone (default 2)
%
%   COARSE_TO_FINE_FIT prints one summary line per pass (the grid exponent,
%   the blocks accepted and tried); a refinement with the default powers
%   prints four.
%
%   Example:
%     grey = double(imread('coins.png')) / 255;
%     labels = segment_image(grey, 'k', 8);
%     refined = refine_labels(grey, labels);
%
%   See also COARSE_TO_FINE_FIT, SIMPLEX_PROJECTION, SEGMENT_IMAGE.

name = 'refine_labels';
if nargin < 2
  error('refine_labels:nargin', 'refine_labels needs an image and a label image.');
end
if ~isnumeric(image) || ~isreal(image) || isempty(image) || ndims(image) > 3 || ...
   any(~isfinite(image(:)))
  error('refine_labels:image', ...
        'IMAGE must be a non-empty real numeric array of rows x columns (x channels), finite.');
end
[nr, nc, channels] = size(image);
if ~isnumeric(labels) || ~isequal(size(labels), [nr nc])
  error('refine_labels:size', 'LABELS must have the rows and columns of IMAGE, %d x %d.', nr, nc);
end
if any(labels(:) < 1 | labels(:) ~= fix(labels(:)))
  error('refine_labels:labels', 'LABELS must hold whole numbers from 1 to k.');
end
labels = double(labels);
rules = option_rules();
kRule = {@(v) rules.whole1{1}(v) && v >= max(labels(:)) && v <= 100, ...
         sprintf('a whole number from max(LABELS(:)) = %d to 100', max(labels(:)))};
powersRule = {@(v) isnumeric(v) && isreal(v) && ~isempty(v) && isvector(v) && ...
              all(v == fix(v) & v >= 0 & v <= 10), 'whole numbers from 0 to 10'};
bandRule = {@(v) isnumeric(v) && isscalar(v) && isreal(v) && v >= 0 && v == fix(v), ...
            'a whole number of 0 or more'};
opts = parse_name_value(name, ...
    struct('k', max(labels(:)), 'powers', 3:-1:0, 'edgeScale', 0.08, 'band', 2), ...
    struct('k', {kRule}, 'powers', {powersRule}, 'edgeScale', {rules.positive}, ...
           'band', {bandRule}), varargin);
needs_plugins(name, {'coarse_to_fine_fit', 'simplex_projection', 'row_argmax'});
K = opts.k;
P = nr * nc;
p = (1:P)';
values = reshape(double(image), P, channels);

% data weights: how well each pixel's values fit each region (a normal
% model of the region's values, channel by channel) times how much of that
% region lies near the pixel, so that far regions of similar values do not
% compete
reach = 2 ^ max(opts.powers) + 1;
window = ones(reach) / reach ^ 2;
A = zeros(P, K);
for k = 1:K
  mine = labels == k;
  if ~any(mine(:))
    continue;
  end
  mu = mean(values(mine(:), :), 1);
  sigma = max(std(values(mine(:), :), 0, 1), 0.02);
  deviation = (values - repmat(mu, P, 1)) ./ repmat(sigma, P, 1);
  share = conv2(double(mine), window, 'same');
  A(:, k) = exp(-sum(deviation .^ 2, 2) / 2) / prod(sigma) .* (share(:) + 1e-3);
end
A = A ./ repmat(max(sum(A, 2), realmin), 1, K);

% edge weights to the neighbour on the left, above, to the right and below,
% from the distance of the two pixels' values over all channels
padded = image([1, 1:nr, nr], [1, 1:nc, nc], :);
centre = padded(2:end - 1, 2:end - 1, :);
neighbours = {padded(2:end - 1, 1:end - 2, :), padded(1:end - 2, 2:end - 1, :), ...
              padded(2:end - 1, 3:end, :), padded(3:end, 2:end - 1, :)};
W = zeros(4, K, P);
for s = 1:4
  w = exp(-sum((centre - neighbours{s}) .^ 2, 3) / opts.edgeScale ^ 2);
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
  X = coarse_to_fine_fit(power, [nr nc], X, A, W, V, K, 0);
end
labels = reshape(double(row_argmax(reshape(X, P, K))), nr, nc);
end
