%TILE_SWEEP_FIT  One pass of a coarse-to-fine fit (COARSE_TO_FINE_FIT's twin).
%   Y = TILE_SWEEP_FIT(POWER, DIMS, X, A, W, V, K, MODE) is the same
%   plug-in as COARSE_TO_FINE_FIT under a second file name: same inputs,
%   same result, same printed lines, and errors with the same identifiers
%   (coarse_to_fine_fit:nargin, ...:input, ...:power, ...:size,
%   ...:channels, ...:tooLarge, ...:length, ...:outOfMemory).
%
%   It copies X, an image of ROWS x COLS pixels whose K channels hold a
%   vector on the probability simplex at every pixel, cuts the image into
%   half-overlapping square blocks of side fix(2^POWER) (clipped at the
%   bottom and right edges, visited block row by block row), and overwrites
%   each block with one common channel vector when that lowers the block's
%   energy (MODE 0 or other values) or always (MODE 1). The energy weighs
%   the squared differences across the block's border with W / V and adds
%   -A log(u + 1e-9) over its pixels; see COARSE_TO_FINE_FIT for the whole
%   of it.
%
%   Inputs, all full real double arrays read in column-major order:
%     POWER  grid exponent, a scalar, not NaN.
%     DIMS   [ROWS COLS], truncated toward zero, at least 1 each.
%     X, A   ROWS*COLS*K values each: the current fit and the data weights,
%            as ROWS x COLS x K.
%     W      4*K*ROWS*COLS values: edge weights, 4 x K x (ROWS*COLS), side
%            s = 1 left, 2 top, 3 right, 4 bottom of pixel p, channel k.
%     V      2*K values: variances, 2 x K, row 1 for left/right pairs, row 2
%            for top/bottom pairs.
%     K      channels, truncated toward zero, 1 to 100.
%     MODE   0 (sum of data weights, written when the energy falls), 1
%            (product times pixel count, always written), other (product,
%            written when the energy falls).
%
%   Output: Y, (ROWS*COLS) x K; reshape(Y, ROWS, COLS, K) is the refit.
%
%   Printed once per call:
%     Pass on grid size 2to<POWER>: <a> out of <n> total grids optimized
%
%   Example:
%     >> X = rand(8, 8, 2); X = X ./ sum(X, 3);
%     >> Y = tile_sweep_fit(2, [8 8], X, ones(8, 8, 2), ones(4, 2, 64), ...
%     ..                    ones(2, 2), 2, 1);
%     Pass on grid size 2to2.000000: 16 out of 16 total grids optimized
%     >> Y = reshape(Y, 8, 8, 2);
%
%
%   See also COARSE_TO_FINE_FIT, SIMPLEX_PROJECTION.
