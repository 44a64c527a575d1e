function graph = pixel_graph(cues, opts)
% The affinity graph of the pixels, from the cues of EDGE_CUES (fields emag,
% ephase: planes of edge magnitude and phase; smoothed: the smoothed
% features, rows x columns x channels) and the options of SEGMENT_IMAGE
% (cues, radius, rate, featureScale, edgeScale). GRAPH holds:
%   W   the lower triangle of the near links: pixels within the radius,
%       weighed by their cues (CUE_WEIGHTS);
%   L   a weak link between lattice neighbours (lower triangle), which
%       keeps the graph connected: regions cut off completely would give
%       the eigenvalue 1 several times over; apart from W, so that W is
%       made once and never copied;
%   G   with 'intensity' and 'both', the lower triangle of the far links:
%       every pixel joined to the pixels at a fixed stencil of offsets from
%       just past the radius to a fifth of the image's larger side, by the
%       similarity of their smoothed features alone (LONG_RANGE_LINKS).
%       Where an image holds more separate objects than regions are asked
%       for, these links put alike objects together rather than each with
%       the background around it; where the regions are as many as asked,
%       they are too weak to move a boundary. Kept apart from W, so that W
%       stays banded (its products fast) and its coarse problem sparse
%       (COARSE_PROBLEM). Empty with 'contour'.
latticeLink = 0.03;
[nr, nc, channels] = size(cues.smoothed);
n = nr * nc;
[rows, starts] = window_pair_map([nr nc], opts.radius, opts.rate);
graph.W = cue_weights(rows, starts, 1:n, cues, opts);
clear rows starts;
graph.L = latticeLink * tril(lattice_adjacency(nr, nc, 4));
graph.G = [];
if ~strcmp(opts.cues, 'contour')
  graph.G = long_range_links(nr, nc, opts.radius + 1, ...
                             reshape(cues.smoothed, n, channels) / opts.featureScale);
end
end
