function test_tile_labels ()
% tile_labels (the Octave build) against the label image built in plain
% Octave from each pixel's tile row and column, with rounding up and down,
% tiles cut at the edge or lying wholly outside the image.
  cases = [
  % nr nc tr tc
     4  6  2  3    % even tiles
    10  3  3  1    % 3.33 rounds down: the last row stays 0
    11  3  3  2    % 3.67 rounds up: the third tile row is cut
    10  5  4  2    % 2.5 rounds up
    10  4  6  2    % the sixth tile row lies below the image
     7  9  2  4    % both directions at once
     1  5  3  2    % tiles of no rows
     5  5  0  2    % no tile rows
     5  5  2 -1    % negative tile columns
     0  4  2  2    % empty image
    30 40  7  9
  ];
  for k = 1:rows (cases)
    c = num2cell (cases(k, :));
    L = tile_labels (c{:});
    what = sprintf ('%d x %d in %d x %d tiles', cases(k, :));
    assert (strcmp (class (L), 'double') && isreal (L) && ! issparse (L), what);
    assert (isequal (L, tile_reference (c{:})), what);
  end

  % the label of a tile outside the image is used up
  L = tile_labels (10, 4, 6, 2);
  assert (unique (L(:))', [1:5 7:11]);

  % tile counts far beyond the image end at once
  assert (tile_labels (4, 5, 2^31 - 1, 2^31 - 1), zeros (4, 5));

  check_id (@() tile_labels (3, 3, 3), 'tile_labels:nargin');
  check_id (@() tile_labels (-1, 3, 1, 1), 'tile_labels:size');
  check_id (@() tile_labels (3, 3, [], 1), 'tile_labels:input');
end

% Each pixel's tile row floor(row / h) and column floor(col / w), 0-based;
% label 1 + j + i tr when the tile is one of the grid's, 0 otherwise.
function L = tile_reference (nr, nc, tr, tc)
  L = zeros (nr, nc);
  if (tr <= 0 || tc <= 0) return; end
  h = round (nr / tr); w = round (nc / tc);
  if (h == 0 || w == 0) return; end
  [row, col] = ndgrid (0:nr - 1, 0:nc - 1);
  j = floor (row / h); i = floor (col / w);
  covered = j < tr & i < tc;
  L(covered) = 1 + j(covered) + i(covered) * tr;
end
