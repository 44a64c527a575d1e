function [W, A] = two_scale_graph(cues, opts)
% The graph of two scales: fine nodes, one per pixel, joined to the pixels
% within opts.radius; coarse nodes, one per tile of TILE_LABELS (square
% tiles of about opts.tile pixels), placed at the tile's centre and joined
% to the tiles within opts.coarseRadius on the tile grid. W is the lower
% triangle of its affinity matrix (pixels first, then tiles), weighed by the
% cues (CUE_WEIGHTS) at the nodes' pixels, with the weak lattice link of
% PIXEL_GRAPH among the pixels; with 'intensity' and 'both' the tiles are
% also joined to far tiles by feature similarity alone (LONG_RANGE_LINKS).
% A (nodes x tiles, sparse) holds the constraints that tie the scales
% together: column t says that coarse node t equals the mean of its tile's
% pixels, each pixel counted by its affinity to the tile's centre. Pixels
% that no tile covers (the image does not divide evenly) belong to no
% constraint.
[nr, nc, ~] = size(cues.smoothed);
P = nr * nc;
[fineRows, fineStarts] = window_pair_map([nr nc], opts.radius, opts.rate);
tr = max(1, floor(nr / opts.tile));
tc = max(1, floor(nc / opts.tile));
tiles = tile_labels(nr, nc, tr, tc);
[coarseRows, coarseStarts, centres, members, number] = coarse_scale(tiles, tr, tc, ...
                                                                   opts.coarseRadius);
T = numel(centres);
N = P + T;
rows = [fineRows; uint32(coarseRows) + uint32(P)];
starts = [fineStarts(1:end - 1); uint32(coarseStarts) + fineStarts(end)];
clear fineRows coarseRows;
W = cue_weights(rows, starts, [(1:P)'; double(centres)], cues, opts);
clear rows starts;
% the weak link of PIXEL_GRAPH between lattice neighbours: no pixel is cut
% off, however noisy its surroundings
W = W + blkdiag(0.03 * tril(lattice_adjacency(nr, nc, 4)), sparse(T, T));
if ~strcmp(opts.cues, 'contour')
  % the far links of PIXEL_GRAPH, among the tiles, by the features at their
  % centres
  features = zeros(tr * tc, size(cues.smoothed, 3));
  smoothed = reshape(cues.smoothed, P, []);
  features(number > 0, :) = smoothed(centres, :) / opts.featureScale;
  G = long_range_links(tr, tc, opts.coarseRadius + 1, features);
  W = W + blkdiag(sparse(P, P), G(number > 0, number > 0));
end
% each pixel's share in its tile's mean: its affinity to the tile's centre,
% so that a tile across a boundary stands for the pixels on its centre's
% side, not for a blend of both
order = sortrows(members, 1);
memberRows = zeros(P, 1);
memberRows(order(:, 1)) = P + order(:, 2) - 1;
covered = memberRows > 0;
memberStarts = uint32([0; cumsum(covered); sum(covered) * ones(T, 1)]);
link = cue_weights(uint32(memberRows(covered)), memberStarts, [(1:P)'; double(centres)], ...
                   cues, opts);
[~, ~, share] = find(link);
totals = accumarray(order(:, 2), share, [T 1]);
A = sparse([order(:, 1); P + (1:T)'], [order(:, 2); (1:T)'], ...
           [-share ./ totals(order(:, 2)); ones(T, 1)], N, T);
end

function [i, j] = pattern_entries(rows, starts)
% Row and column (1-based) of every entry of a pair list.
j = repelem((1:numel(starts) - 1)', diff(double(starts)));
i = double(rows) + 1;
end

function [rows, starts, centres, members, number] = coarse_scale(tiles, tr, tc, radius)
% The tiles that hold pixels, their centre pixels (1-based), the pixel-tile
% membership, the pair list of the tile grid within radius, 0-based, in
% the numbering of the tiles kept, and that numbering (0 for a tile that
% holds no pixel).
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
[i, j] = pattern_entries(gridRows, gridStarts);
keep = number(i) > 0 & number(j) > 0;
i = number(i(keep));
j = number(j(keep));
rows = int32(i - 1);
starts = int32([0; cumsum(accumarray(j, 1, [numel(ids) 1]))]);
end
