function width = chunk_width(band)
% The columns a block product takes at a time when the rows an entry of the
% matrix reaches lie within BAND of its column (the radius times the
% image's rows for a pixel graph): the rows of X and of the result over
% that band, 16 bytes a row and column, kept within about 256 KB, half of
% a core's second-level cache here; from 1 to 8 columns.
width = max(1, min(8, floor(2 ^ 18 / (16 * max(band, 1)))));
end
