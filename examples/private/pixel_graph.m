function W = pixel_graph(cues, opts)
% The lower triangle of the affinity matrix of the pixels, from the cues of
% EDGE_CUES (fields emag, ephase: planes of edge magnitude and phase;
% smoothed: the smoothed features, rows x columns x channels) and the
% options of SEGMENT_IMAGE (cues, radius, rate, featureScale, edgeScale).
%
% Pixels within the radius are weighed by their cues (CUE_WEIGHTS). With
% 'intensity' and 'both', every pixel is also joined to the pixels at a
% fixed stencil of offsets from just past the radius to a fifth of the
% image's larger side, with a weak weight of feature similarity alone
% (LONG_RANGE_LINKS). Where an image holds more separate objects than regions
% are asked for, these links put alike objects together rather than each
% with the background around it; where the regions are as many as asked,
% they are too weak to move a boundary. Last, a weak link between lattice
% neighbours keeps the graph connected: regions cut off completely would
% give the eigenvalue 1 several times over.
latticeLink = 0.03;
[nr, nc, ~] = size(cues.smoothed);
n = nr * nc;
[rows, starts] = window_pair_map([nr nc], opts.radius, opts.rate);
W = cue_weights(rows, starts, 1:n, cues, opts);
clear rows starts;
W = W + latticeLink * tril(lattice_adjacency(nr, nc, 4));
if ~strcmp(opts.cues, 'contour')
  W = W + long_range_links(nr, nc, opts.radius + 1, ...
                           reshape(cues.smoothed, n, []) / opts.featureScale);
end
end
