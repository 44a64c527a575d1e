function [labels, k] = segment_multiscale(image, varargin)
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
%   fine pixels, each counted by its affinity to the tile's centre, so that
%   a tile across a boundary stands for the pixels on its centre's side. Both scales are weighed by the cues of SEGMENT_IMAGE,
%   computed on the full-resolution image at the nodes' pixels
%   (PIXEL_PAIR_WEIGHTS in mode 'multiscale_option', option 'location'
%   placing every node at its pixel); with 'both' and 'intensity' the tiles
%   are also weakly joined to far tiles of similar colour. The eigenvectors
%   of the normalised affinity restricted to the constraints come from the
%   block eigensolver of SEGMENT_IMAGE (or EIGS with 'solver', 'eigs')
%   through PROJECTED_SYM_PRODUCT (the constraint matrix and the triangular
%   factor of its QR factorisation); the fine part is discretised as in
%   SEGMENT_IMAGE.
%
%   [LABELS, K] = SEGMENT_MULTISCALE(...) also returns the number of regions.
%
%   When to prefer it: on a large image a single-scale graph must be dense
%   to link distant pixels, and its regions break up along weak cues; the
%   coarse scale links the whole image with few edges, so regions hold
%   together over long distances at the cost of following fine detail less
%   closely than a dense single-scale graph.
%
%   LABELS = SEGMENT_MULTISCALE(IMAGE, NAME, VALUE, ...) sets options:
%     'k', 'maxK', 'cues', 'rate', 'edgeSigma', 'edgeScale', 'featureScale',
%     'solver', 'tol', 'refine', 'output', 'verbose'
%                     as in SEGMENT_IMAGE
%     'radius'        radius of the fine graph in pixels (default 2 above a
%                     million pixels, 6 below)
%     'tile'          side of a coarse tile in pixels (default 6)
%     'coarseRadius'  radius of the coarse graph in tiles (default 3)
%
%   Example:
%     labels = segment_multiscale('coins.png', 'k', 8, 'output', 'two_scales.png');
%
%   See also SEGMENT_IMAGE, TILE_LABELS, PROJECTED_SYM_PRODUCT.

opts = segment_options('segment_multiscale', {'k', 'maxK', 'cues', 'radius', 'rate', 'tile', ...
                       'coarseRadius', 'edgeSigma', 'edgeScale', 'featureScale', 'solver', ...
                       'tol', 'refine', 'output', 'verbose'}, struct(), varargin);
[labels, k] = segment_pipeline('segment_multiscale', image, opts, 2);
end
