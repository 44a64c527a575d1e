function [labels, k] = segment_image(image, varargin)
%SEGMENT_IMAGE  Segment an image into regions with the pixgraph plug-ins.
%   LABELS = SEGMENT_IMAGE(IMAGE) segments IMAGE into 8 regions and returns
%   LABELS, a double matrix of the image's rows and columns holding a region
%   number from 1 to k at every pixel. IMAGE is a grey or colour image of any
%   numeric or logical class, or the name of an image file.
%
%   [LABELS, K] = SEGMENT_IMAGE(...) also returns the number of regions, the
%   one asked for or, with 'k', 'auto', the one chosen.
%
%   LABELS = SEGMENT_IMAGE(IMAGE, NAME, VALUE, ...) sets options:
%     'k'            number of regions, or 'auto' to choose it from 2 to
%                    'maxK' (default 8)
%     'maxK'         the most regions 'auto' may choose (default 12)
%     'cues'         what makes two pixels belong together: 'both' (their
%                    colours agree and no edge lies between them; the
%                    default), 'contour' (no edge between them) or
%                    'intensity' (their colours agree)
%     'radius'       pixels within this distance are joined in the graph
%                    (default 6); the graph grows with radius^2
%     'rate'         fraction of the pairs in each window kept, at random,
%                    from 0 (exclusive) to 1 (default 1: all of them)
%     'edgeSigma'    scale of the edge filters in pixels: edges are found
%                    on the image smoothed by a Gaussian of this width, so
%                    that noise finer than it does not read as edges
%                    (default 1.25)
%     'edgeScale'    the contrast of an edge that lowers the affinity of the
%                    pixels on its two sides to exp(-1), on an image scaled
%                    to 0..1 (default 0.08)
%     'featureScale' the difference of grey level (or of CIE Lab colour /
%                    100) that lowers the similarity of two pixels to
%                    exp(-1) (default 0.1)
%     'refine'       true to refine the regions with passes of the
%                    constrained fit (REFINE_LABELS): boundaries settle on
%                    the image's edges and specks that the colours do not
%                    support are absorbed (default false)
%     'output'       name of a PNG file to write: the image with the region
%                    boundaries drawn over it, beside a colour map of the
%                    regions (default '': none)
%     'verbose'      true to print one line per stage with its time
%                    (default false)
%
%   How it works: the image is scaled to 0..1; a colour image is compared in
%   CIE Lab, where equal distances look about equally different, a grey one
%   by its grey level. Gaussian derivative filters of width 'edgeSigma' give
%   an edge magnitude and a phase label per orientation and channel, and the
%   same Gaussian smooths the colours. WINDOW_PAIR_MAP lists the pixel pairs
%   within the radius; PIXEL_PAIR_WEIGHTS weighs each pair by its cues (with
%   'both', mode 'multiscale' with every node at its own pixel: the
%   similarity of the smoothed colours times the intervening-contour cue,
%   exp(-f^2 - c^2), the strongest edge the segment between the two pixels
%   crosses). Weak links of colour similarity to pixels far away (with
%   'both' and 'intensity') put alike objects together when there are more
%   objects than regions, and a weak link between lattice neighbours
%   (LATTICE_ADJACENCY) keeps the graph connected. SYM_ROW_SUMS gives the
%   degrees d and DIAG_SCALE_SPARSE the normalised affinity
%   D^(-1/2)*W*D^(-1/2). EIGS finds its leading eigenvectors, applying it with
%   LOWER_SYM_PRODUCT, from a fixed start vector, so the same image gives
%   the same labels on every run; with 'k', 'auto' the number of regions is
%   where the eigenvalues show the largest relative gap. The rows of the
%   embedding, scaled back by D^(-1/2) (BROADCAST_VECTOR_OP) and brought to
%   unit length (UNIT_NORM_COLUMNS), are turned into labels by alternating a
%   row-wise arg-max (ROW_ARGMAX) with the rotation that best aligns the
%   embedding with the labels (the SVD of LABEL_BLOCK_SUMS), until the
%   labels settle.
%
%   The plug-ins must be on the path: run pixgraph_build and pixgraph_setup
%   in the matlab folder, or add the folder that holds the built plug-ins.
%
%   Example:
%     [labels, k] = segment_image('coins.png', 'k', 8, 'output', 'segments.png');
%     imagesc(labels); axis image
%
%   See also SEGMENT_MULTISCALE, REFINE_LABELS, WINDOW_PAIR_MAP,
%   PIXEL_PAIR_WEIGHTS, LOWER_SYM_PRODUCT.

opts = segment_options('segment_image', {'k', 'maxK', 'cues', 'radius', 'rate', 'edgeSigma', ...
                       'edgeScale', 'featureScale', 'solver', 'tol', 'refine', 'output', 'verbose'}, ...
                       struct(), varargin);
[labels, k] = segment_pipeline('segment_image', image, opts, 1);
end
