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
%   LABELS = SEGMENT_IMAGE(IMAGE, NAME, VALUE, ...) sets options (names in
%   any case):
%     'k'            number of regions, or 'auto' to choose it from 2 to
%                    'maxK' (default 8)
%     'maxK'         the most regions 'auto' may choose (default 12)
%     'cues'         what makes two pixels belong together: 'both' (their
%                    colours agree and no edge lies between them; the
%                    default), 'contour' (no edge between them) or
%                    'intensity' (their colours agree; soft boundaries leak,
%                    so it wants a smaller 'featureScale')
%     'featureScale' the difference of grey level (or of CIE Lab colour /
%                    100) that lowers the similarity of two pixels to
%                    exp(-1) (default 0.1)
%     'edgeSigma'    scale of the edge filters in pixels: edges are found
%                    on the image smoothed by a Gaussian of this width, so
%                    that noise finer than it does not read as edges; the
%                    colours are compared smoothed alike (default 1.25)
%     'edgeScale'    the contrast of an edge that lowers the affinity of the
%                    pixels on its two sides to exp(-1), on an image scaled
%                    to 0..1 (default 0.08)
%     'scales'       1: a graph of the pixels alone; 2: the two-scale graph
%                    of SEGMENT_MULTISCALE, pixels and a grid of tiles tied
%                    by constraints; 'auto' (default): two above a million
%                    pixels, where one scale's graph outgrows time and memory
%     'radius'       pixels within this distance (a square window) are
%                    joined; the graph grows with (2 radius + 1)^2 (default
%                    6; 2 on two scales above a million pixels)
%     'rate'         fraction of the pairs in each window kept, at random,
%                    from 0 (exclusive) to 1 (default 1: all of them)
%     'tile', 'coarseRadius'
%                    the two-scale graph's tile side in pixels (default 6)
%                    and its coarse radius in tiles (default 3)
%     'solver'       'block' (default): the block eigensolver of the
%                    examples; 'eigs': EIGS on one vector at a time
%     'tol'          the eigenvectors' relative residual (default for
%                    'block', a true residual: 3e-4; 1e-5 for 'eigs', whose
%                    test is ARPACK's estimate of it)
%     'refine'       true to refine the regions with passes of the
%                    constrained fit (REFINE_LABELS): boundaries settle on
%                    the image's edges and specks that the colours do not
%                    support are absorbed (default false); the fit prints a
%                    line per pass
%     'output'       name of a PNG file to write: the image with the region
%                    boundaries drawn over it, beside a colour map of the
%                    regions (default '': none)
%     'verbose'      true to print one line per stage with its time and the
%                    peak memory of the stage, freed memory kept for reuse
%                    included (default false)
%
%   How it works: the image is scaled to 0..1; a colour image is compared in
%   CIE Lab, where equal distances look about equally different, a grey one
%   by its grey level. Gaussian derivative filters of width 'edgeSigma' give
%   an edge magnitude and a phase label per orientation, and the same
%   Gaussian smooths the colours. WINDOW_PAIR_MAP lists the pixel pairs
%   within the radius; PIXEL_PAIR_WEIGHTS weighs each pair by its cues (with
%   'both', mode 'multiscale_option', sub-mode 'mixed', every node at its own
%   pixel and both cues scaled by sqrt(2): about exp(-f^2 - c^2), f the
%   colour difference in units of 'featureScale', c the strongest edge the
%   segment between the two pixels crosses, in units of 'edgeScale'). Weak
%   links of colour similarity to pixels far away (with 'both' and
%   'intensity') put alike objects together when there are more objects than
%   regions, and a weak link between lattice neighbours (LATTICE_ADJACENCY)
%   keeps the graph connected. SYM_ROW_SUMS gives the degrees d and
%   DIAG_SCALE_SPARSE the normalised affinity D^(-1/2)*W*D^(-1/2), whose
%   leading eigenvectors a block eigensolver (LOBPCG) finds, multiplying
%   blocks of vectors with LOWER_SYM_PRODUCT; it starts from the
%   eigenvectors of the same problem on blocks of 4 x 4 pixels, whose
%   factor also preconditions it, and from fixed vectors, so the same image
%   gives the same labels on every run. With 'k', 'auto' the number of
%   regions is where the eigenvalues show the largest relative gap: the k
%   beyond which one more region would cost the most against the k-th. The
%   rows of the embedding, scaled back by D^(-1/2) (BROADCAST_VECTOR_OP) and
%   brought to unit length (UNIT_NORM_COLUMNS), are turned into labels by
%   alternating a row-wise arg-max (ROW_ARGMAX) with the rotation that best
%   aligns the embedding with the labels (the SVD of LABEL_BLOCK_SUMS),
%   until the labels settle.
%
%   Errors: segment_image:options (a bad option), :image, :file, :imageSize,
%   :k, :memory (an image whose segmentation would not fit the free memory:
%   said before the big allocations, with the estimate), :plugins (a
%   plug-in missing from the path), :notFinite and :apply (from the
%   eigensolver); warnings: segment_image:notConverged when the eigensolver
%   stops at its iteration cap, with the best vectors it found, and
%   segment_image:noClearK when 'auto' finds no number of regions that
%   stands out (a photo of many alike regions), with the coarsest split.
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

opts = segment_options('segment_image', {'k', 'maxK', 'cues', 'radius', 'rate', 'scales', ...
                       'tile', 'coarseRadius', 'edgeSigma', 'edgeScale', 'featureScale', ...
                       'solver', 'tol', 'refine', 'output', 'verbose'}, struct(), varargin);
[labels, k] = segment_pipeline('segment_image', image, opts, opts.scales);
end
