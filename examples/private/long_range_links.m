function G = long_range_links(nr, nc, inner, features)
% Weak links of feature similarity between far nodes of an nr x nc grid
% (pixels, or the tiles of a coarse scale): the lower triangle of an
% (nr*nc) x (nr*nc) sparse matrix joining every node to those at the fixed
% offsets of LONG_RANGE_PAIRS from INNER to a fifth of the grid's larger
% side (at least three times INNER), weighed 0.05 * exp(-f^2), f the
% distance of the two nodes' FEATURES (one row per node, in units of the
% feature scale). The weight is small beside the near links of a region
% (about 1 for each pair within the radius), so it cannot move a boundary
% that the near links hold; it only decides which of several disconnected
% objects go together.
weight = 0.05;
offsets = 12;
[rows, starts] = long_range_pairs(nr, nc, inner, max(3 * inner, 0.2 * max(nr, nc)), offsets);
G = weight * pixel_pair_weights(rows, starts, struct('mode', 'F', 'F', features));
end
