%TILE_LABELS  Label image of a grid of rectangular tiles.
%   L = TILE_LABELS(NR, NC, TR, TC) divides an NR x NC image into TR tiles
%   down and TC tiles across, each h = round(NR/TR) rows by w = round(NC/TC)
%   columns (halves rounded away from zero), and returns the NR x NC double
%   image in which every pixel holds the number of the tile covering it.
%   Tile (j, i), counted from 0, covers rows j*h+1 to (j+1)*h and columns
%   i*w+1 to (i+1)*w, cut at the image edges, and is numbered 1 + j + i*TR:
%   down the first tile column, then down the next.
%
%   Because h and w are rounded, the grid need not fit the image: pixels
%   beyond the grid stay 0, and a tile lying wholly outside the image still
%   uses up its number. With TR or TC of 0 or less no tile is drawn.
%
%   NR, NC  image size, truncated toward zero, 0 or more.
%   TR, TC  numbers of tiles, truncated toward zero.
%
%   Errors: tile_labels:nargin for fewer than four inputs; tile_labels:input
%   for an empty, non-numeric or out-of-range input; tile_labels:size for a
%   negative size; tile_labels:tooLarge when NR*NC does not fit 32-bit
%   counts; tile_labels:outOfMemory when the image cannot be created.
%
%   Example:
%     >> L = tile_labels(4, 6, 2, 3)
%     L =
%        1   1   3   3   5   5
%        1   1   3   3   5   5
%        2   2   4   4   6   6
%        2   2   4   4   6   6
%
%
%   See also LATTICE_ADJACENCY, WINDOW_PAIR_MAP, PIXEL_PAIR_WEIGHTS,
%   LABEL_BLOCK_SUMS.
