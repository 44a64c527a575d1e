function graph = two_scale_graph(cues, opts)
% The graph of two scales: fine nodes, one per pixel, joined to the pixels
% within opts.radius; coarse nodes, one per tile of TILE_LABELS (square
% tiles of about opts.tile pixels), placed at the tile's centre and joined
% to the tiles within opts.coarseRadius on the tile grid. GRAPH holds:
%   W        the lower triangle of the pixels' links (nodes x nodes,
%            pixels first, then tiles, whose columns stay empty), weighed by
%            the cues (CUE_WEIGHTS) at the pixels;
%   L, G     the lower triangles of the small others: L the weak lattice
%            link (LATTICE_LINK) among the pixels (nodes x nodes), G the
%            tiles' links among themselves (tiles x tiles): the near ones,
%            weighed by the cues at their centres, and with 'intensity' and
%            'both' the far ones (LONG_RANGE_LINKS), by the features there;
%            apart from W, so that W is made once and never copied, from
%            the pixels' pair list as WINDOW_PAIR_MAP gives it (the tiles'
%            pairs appended to it made a second list of the pixels' pairs:
%            0.31 GB of the peak on the sample scaled 4 x);
%   A        (nodes x tiles, sparse) the constraints that tie the scales
%            together: column t says that coarse node t equals the mean of
%            its tile's pixels, each pixel counted by its affinity to the
%            tile's centre, so that a tile across a boundary stands for the
%            pixels on its centre's side. The columns touch disjoint nodes.
%   blockOf  for every node, its tile (a pixel no tile covers: the nearest
%            tile's), the blocks of COARSE_PROBLEM: a vector constant on
%            every tile and its coarse node meets the constraints;
%   tileGrid, tileCells  the tile grid's rows and columns, and the cell
%            (column-major) of every tile kept, for COARSER_LEVEL.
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
location = [(1:P)'; double(centres)];
graph.W = cue_weights(fineRows, [fineStarts; fineStarts(end) * ones(T, 1, class(fineStarts))], ...
                      location, cues, opts);
clear fineRows fineStarts;
graph.G = cue_weights(coarseRows, coarseStarts, centres, cues, opts);
if ~strcmp(opts.cues, 'contour')
  features = zeros(tr * tc, size(cues.smoothed, 3));
  smoothed = reshape(cues.smoothed, P, []);
  features(number > 0, :) = smoothed(centres, :) / opts.featureScale;
  far = long_range_links(tr, tc, opts.coarseRadius + 1, features);
  % a tile stands for tile^2 pixels, each with its own far links on one
  % scale: at weight 1 the far links were 36 times weaker against the pixels'
  % near links, and coins of one grey no longer held together (the sample's
  % purity 0.916 against 0.984 on one scale; 0.984 at tile^2)
  graph.G = graph.G + opts.tile ^ 2 * far(number > 0, number > 0);
end
graph.L = blkdiag(lattice_link(nr, nc), sparse(T, T));
% each pixel's share in its tile's mean: its affinity to the tile's centre,
% so that a tile across a boundary stands for the pixels on its centre's
% side, not for a blend of both
order = sortrows(members, 1);
memberRows = zeros(P, 1);
memberRows(order(:, 1)) = P + order(:, 2) - 1;
covered = memberRows > 0;
memberStarts = uint32([0; cumsum(covered); sum(covered) * ones(T, 1)]);
link = cue_weights(uint32(memberRows(covered)), memberStarts, location, cues, opts);
[~, ~, share] = find(link);
totals = accumarray(order(:, 2), share, [T 1]);
graph.A = sparse([order(:, 1); P + (1:T)'], [order(:, 2); (1:T)'], ...
                 [-share ./ totals(order(:, 2)); ones(T, 1)], N, T);
% blocks: the tile of every pixel, clamped to the grid, and of every tile
[r, c] = ndgrid(1:nr, 1:nc);
h = round(nr / tr);
w = round(nc / tc);
tile = min(floor((r(:) - 1) / h), tr - 1) + min(floor((c(:) - 1) / w), tc - 1) * tr + 1;
kept = number(tile);
% a pixel whose clamped tile holds none (a tile wholly outside the image,
% which rounded tile sizes can make): the last tile before it that does
missing = kept == 0;
if any(missing)
  before = cummax(number);
  before(before == 0) = 1;
  kept(missing) = before(tile(missing));
end
graph.blockOf = [kept; (1:T)'];
graph.tileGrid = [tr tc];
graph.tileCells = find(number > 0);
end

function [row, column] = pattern_entries(rows, starts)
% Row and column (1-based) of every entry of a pair list.
column = repelem((1:numel(starts) - 1)', diff(double(starts)));
row = double(rows) + 1;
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
[row, column] = pattern_entries(gridRows, gridStarts);
keep = number(row) > 0 & number(column) > 0;
row = number(row(keep));
column = number(column(keep));
rows = int32(row - 1);
starts = int32([0; cumsum(accumarray(column, 1, [numel(ids) 1]))]);
end
