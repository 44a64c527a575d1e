%PIXEL_PAIR_WEIGHTS  Affinity matrix on a pixel-pair pattern.
%   W = PIXEL_PAIR_WEIGHTS(ROWINDICES, COLUMNSTARTS, OPTIONS) fills the sparsity
%   pattern given by ROWINDICES and COLUMNSTARTS with pairwise weights and
%   returns it as an N x N sparse double matrix, N = numel(COLUMNSTARTS) - 1.
%
%   ROWINDICES    int32 or uint32 vector of 0-based row indices, column after
%                 column; within a column the rows must ascend strictly.
%   COLUMNSTARTS  int32 or uint32 vector of N+1 0-based column starts,
%                 non-decreasing; the last one is the number of entries.
%                 The pair list of WINDOW_PAIR_MAP is such a pattern.
%   OPTIONS       structure; OPTIONS.mode names the weighting (case-sensitive)
%                 and the other fields it reads, in this order:
%
%     'F'  exp(-sum((F(i,:) - F(j,:)).^2)).
%          F        N x d double matrix of node features (scale them beforehand).
%
%     'IC' intervening contours: exp(-c^2), c being half the largest sum of
%          the two magnitudes across a change of phase on the straight walk
%          from pixel j to pixel i (the nearest pixel per row or column step).
%          Nodes are the pixels of the image, numbered down the columns.
%          emag     rows x cols x planes double edge magnitudes (scaled beforehand).
%          ephase   double phase labels of the same size; a change of value
%                   between neighbouring samples marks a crossing, NaN never does.
%          isPhase  scalar; 0 (or NaN) counts no crossing, so every weight is 1.
%
%     'hist' histogram distance and contour: with d2 the squared distance of
%          the two nodes' histograms, c the contour between their pixels and M
%          the larger magnitude at those pixels, exp(-d2*2M/(M + 2c)); both
%          magnitudes and c of 0 give NaN.
%          F        double array, bin b of node i at F(i, 1, b): N values per bin.
%          hist     rows x cols x planes double magnitudes for the contour walk;
%                   plane 1 gives the end magnitudes.
%          map      double or int32, 1-based pixel of node i in HIST: map(i).
%          ephase   as for 'IC', the size of HIST.
%          isPhase  as for 'IC'.
%
%     'multiscale_hist' as 'hist' for nodes that need not be pixels, with
%          location double or int32, 1-based position of node i's histogram:
%                   bin b at F(location(i), 1, b), planes of numel(map) values.
%
%     'multiscale' nodes placed at pixels by LOCATION, weighed by both cues
%          there: sqrt(wF*wIC) + 0.1*wIC, wIC the 'IC' weight and wF the 'F'
%          weight of the feature vectors F(p, 1, :) (between 0 and 1.1).
%          emag, ephase, isPhase  as for 'IC'.
%          F        rows x cols x d double features, rows and cols of EMAG.
%          location double or int32, 1-based pixel of node i: location(i).
%
%     'multiscale_option' as 'multiscale', with the cue chosen by
%          mode2    'F' (wF only: reads F and location), 'IC' (wIC only: reads
%                   emag, ephase, isPhase and location), 'mixed' (as
%                   'multiscale') or 'hist' (reads location; 0 off the diagonal).
%
%   W keeps the pattern exactly: entry (i,j) is stored for every pair of the
%   pattern, zero weights included, and nothing else; the diagonal is 1. A
%   pattern holding the lower triangle gives the lower triangle of a symmetric
%   affinity matrix. MAP and LOCATION are read, never written.
%
%   Errors: 'wrong input' for an unknown mode; an illegal-call message naming
%   the host call, the source file and line for a missing or ill-typed option
%   (a MAP or LOCATION neither double nor int32, an unknown MODE2 and a missing
%   or non-text MODE2 stop with the file and line); and, before any weight:
%   pixel_pair_weights:patternClass, :columnStarts, :rowIndex and :rowOrder
%   for a pattern that is not a valid sparse pattern; :sparseOption for a
%   sparse image or F; :sizeMismatch for images that must agree in size;
%   :nodeOutsideImage for 'IC' nodes beyond the pixels of EMAG; :indexCount
%   for a MAP or LOCATION shorter than N; :indexRange for a MAP or LOCATION
%   value that is not a pixel (or histogram position) of its image;
%   :elementCount for an array with fewer values than its size implies (an F
%   too small for its bins, a further dimension of 0); :tooLarge for sizes beyond
%   32-bit arithmetic.
%
%   Example:
%     >> W = pixel_pair_weights(int32([0 1 1]'), int32([0 2 3]'), ...
%     ..                        struct('mode', 'F', 'F', [0; 2]));
%     >> full(W)                           % [1 0; exp(-4) 1]
%     ans =
%        1.0000        0
%        0.0183   1.0000
%     >> % contours on a 20 x 30 image with an edge down the middle
%     >> emag = zeros(20, 30); emag(:, 15:16) = 1;
%     >> ephase = ones(20, 30); ephase(:, 16:end) = -1;
%     >> [rows, starts] = window_pair_map([20 30], 3);
%     >> W = pixel_pair_weights(rows, starts, ...
%     ..       struct('mode', 'IC', 'emag', emag, 'ephase', ephase, 'isPhase', 1));
%     >> full(W(20*15 + 1, 20*14 + 1))     % across the edge: exp(-1)
%     ans = 0.3679
%
%
%   See also WINDOW_PAIR_MAP, LATTICE_ADJACENCY, TILE_LABELS, SYM_ROW_SUMS,
%   LOWER_SYM_PRODUCT.
