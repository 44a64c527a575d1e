%WINDOW_PAIR_MAP  Pixel-pair list of a windowed image graph, optionally sampled.
%   [ROWINDICES, COLUMNSTARTS] = WINDOW_PAIR_MAP(IMAGESIZE, RADII) lists, for
%   every pixel p of an image (pixels numbered column-major from 0), p itself
%   and then the pixels of its window that come after it, in ascending order.
%   The window of the pixel at (row j, column i) holds the pixels with
%   |row - j| <= ri and i <= col <= i + ci, clipped at the image edges. The
%   result is the lower triangle, diagonal included, of the pixel graph in
%   compressed-column form, ready for PIXEL_PAIR_WEIGHTS.
%
%   [...] = WINDOW_PAIR_MAP(IMAGESIZE, RADII, RATE) with 0 < RATE < 1 keeps
%   each candidate of a window with probability RATE, and at most
%   ceil(min(P, u) * RATE) entries per pixel, itself included (P pixels,
%   u = 2*ri*ci + ri + ci + 1). The candidates are drawn from rand() in window
%   order (own column downward, then the next columns), the generator seeded
%   with the current time in seconds: two calls within one second give the
%   same list. A RATE of 1 or more, or NaN, keeps the whole window; so does an
%   empty RATE or a call with four or more inputs.
%
%   IMAGESIZE  double, [nr nc], or one value for a square image; truncated.
%   RADII      double, [ri ci], or one value for both; truncated, negative as 0.
%   RATE       numeric scalar above 0 (optional).
%
%   ROWINDICES    uint32 column vector of 0-based pixel indices, list after
%                 list in ascending pixel order.
%   COLUMNSTARTS  uint32 column vector of P+1 0-based list starts; the last
%                 element is numel(ROWINDICES).
%
%   Errors: 'Two input arguments required'; 'Too many output arguments.';
%   'Not enough space for my computation.' and 'Not enough space for the
%   output matrix.' when memory runs out; window_pair_map:imageSize,
%   :radii and :rate for an empty, non-double or out-of-range input, a size
%   below 1 or a rate of 0 or less; window_pair_map:tooLarge when the image
%   or the list does not fit 32-bit counts.
%
%   Example:
%     >> [r, c] = window_pair_map([3 3], 1);
%     >> numel(r)                          % 29 pairs
%     ans = 29
%     >> c'
%     ans =
%        0   4   9  12  16  21  24  26  28  29
%     >> W = pixel_pair_weights(r, c, struct('mode', 'F', 'F', rand(9, 3)));
%     >> W = W + tril(W, -1)';             % the full symmetric affinity
%
%
%   See also PIXEL_PAIR_WEIGHTS, LATTICE_ADJACENCY, TILE_LABELS.
