function width = chunk_width(band)
% The columns a block product takes at a time when the rows an entry of the
% matrix reaches lie within BAND of its column (the radius times the
% image's rows for a pixel graph): the rows of X and of the result over
% that band, 16 bytes a row and column, kept within about 512 KB, a core's
% second-level cache here; from 1 to 12 columns. Every call also costs the
% host's copy of its result and the plan of its threads, so that on the
% sample (a band of 1818 rows) 12 columns in one call took 23 ms against
% 27 to 33 ms in calls of 8 and 4.
width = max(1, min(12, floor(2 ^ 19 / (16 * max(band, 1)))));
end
