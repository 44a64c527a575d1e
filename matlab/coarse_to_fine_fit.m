%COARSE_TO_FINE_FIT  One pass of a coarse-to-fine fit of a soft label map.
%   Y = COARSE_TO_FINE_FIT(POWER, DIMS, X, A, W, V, K, MODE) takes an image
%   of ROWS x COLS pixels whose K channels hold, at every pixel, a vector
%   meant to lie on the probability simplex (entries >= 0 summing to 1),
%   and refits it block by block at one grid size. Call it once per grid
%   size, from coarse to fine (POWER = 5, 4, ..., 0), feeding each result
%   back as the next X.
%
%   The blocks are squares of side S = fix(2^POWER) starting every
%   max(1, fix(S/2)) pixels from row and column 1, so neighbouring blocks
%   overlap by half; blocks are cut at the bottom and right edges. They are
%   visited block row by block row, left to right within one, and each
%   block sees what the blocks before it wrote. For each block the fit
%   finds one channel vector u for the whole block from the energy
%
%     E(u) = sum over k of [ sum over the pairs (p, q) across the block's
%            border of W(s,k,p) (X(q,k) - u(k))^2 / V(t,k)
%            - sum over the block's pixels p of A(p,k) log(u(k) + 1e-9) ]
%
%   (p inside the block, q its neighbour outside on side s, t = 1 for the
%   left and right sides, 2 for top and bottom): per channel the optimum
%   without the simplex constraint, then two candidates on the simplex,
%   one from a projection weighted by the border weights and one from the
%   Euclidean projection (SIMPLEX_PROJECTION), of which the lower energy
%   wins. The block is overwritten with it when that energy is below the
%   block's current energy (MODE 0 and other values) or always (MODE 1).
%
%   Inputs, all full real double arrays, read in column-major order (only
%   the first elements listed are read; longer arrays are accepted):
%     POWER  grid exponent, a scalar (NaN is refused). A negative POWER
%            gives empty blocks: nothing is written.
%     DIMS   [ROWS COLS], each truncated toward zero, at least 1.
%     X      ROWS*COLS*K values: the current fit as ROWS x COLS x K.
%     A      ROWS*COLS*K values: data weights, ROWS x COLS x K, weighing the
%            log term of channel k at each pixel.
%     W      4*K*ROWS*COLS values: edge weights as 4 x K x (ROWS*COLS);
%            W(s,k,p) weighs, for channel k, the pair of pixel p (numbered
%            column-major) and its neighbour to the left (s = 1), above (2),
%            to the right (3) or below (4).
%     V      2*K values: variances as 2 x K, V(1,k) dividing the weights of
%            left/right pairs, V(2,k) those of top/bottom pairs.
%     K      number of channels, truncated toward zero, 1 to 100.
%     MODE   0: the log term of the unconstrained optimum uses the sum of
%            the block's data weights, and a block is written only when its
%            energy falls; 1: the product of the data weights times the
%            block's pixel count, and every block is written; any other
%            value: the product, written only when the energy falls.
%   ROWS*COLS*K must stay below 2^28 (32-bit indices).
%
%   Output:
%     Y      (ROWS*COLS) x K double matrix, the refitted copy of X: row p
%            is pixel p, so reshape(Y, ROWS, COLS, K) is the refitted image.
%            X itself is not changed.
%
%   Printed: one summary line per call,
%     Pass on grid size 2to<POWER>: <a> out of <n> total grids optimized
%   with POWER printed as by '%f' (3 gives 3.000000) and a the number of
%   blocks written out of n. Numerical trouble is printed and the pass goes
%   on: "solveQuad: <a> <b> <c> Oooops" (a channel without real optimum:
%   NaN, written only in MODE 1) and "conjugateProjection: Algorithm
%   failed after K = <K> iterations!" (the weighted candidate is then the
%   previous block's vector, or the simplex's centre, 1/K each, for the
%   first block).
%
%   Errors: coarse_to_fine_fit:nargin for fewer than eight inputs;
%   coarse_to_fine_fit:input for an input that is not a full real double
%   array, an empty scalar input or a DIMS of fewer than two elements;
%   coarse_to_fine_fit:power for a NaN POWER; coarse_to_fine_fit:size for
%   ROWS or COLS below 1; coarse_to_fine_fit:channels for K outside 1 to
%   100; coarse_to_fine_fit:tooLarge when ROWS*COLS*K reaches 2^28;
%   coarse_to_fine_fit:length for an array shorter than listed above;
%   coarse_to_fine_fit:outOfMemory when the output or the work storage
%   cannot be had.
%
%   Example:
%     >> rows = 20; cols = 30; K = 3;
%     >> X = rand(rows, cols, K); X = X ./ sum(X, 3);   % a soft label map
%     >> A = ones(rows, cols, K);
%     >> W = ones(4, K, rows * cols); V = ones(2, K);
%     >> for power = 3:-1:0
%     ..   Y = coarse_to_fine_fit(power, [rows cols], X, A, W, V, K, 0);
%     ..   X = reshape(Y, rows, cols, K);
%     .. end
%     Pass on grid size 2to3.000000: ... out of 40 total grids optimized
%     Pass on grid size 2to2.000000: ... out of 150 total grids optimized
%     Pass on grid size 2to1.000000: ... out of 600 total grids optimized
%     Pass on grid size 2to0.000000: ... out of 600 total grids optimized
%     >> disp(max(max(abs(sum(X, 3) - 1))) < 1e-12)   % still on the simplex
%     1
%
%
%   See also TILE_SWEEP_FIT, SIMPLEX_PROJECTION.
