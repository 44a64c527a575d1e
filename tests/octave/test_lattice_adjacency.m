function test_lattice_adjacency ()
% lattice_adjacency (the 64-bit Octave build) against lattices built from
% plain Octave index arithmetic: the same sparse matrix, symmetric, with a
% zero diagonal and degrees 2 to 4 (4-connected) or 3 to 8 (8-connected).
  for sz = {[1 1], [1 5], [6 1], [2 2], [3 4], [7 5], [20 13]}
    nr = sz{1}(1); nc = sz{1}(2);
    for conn = [4 8]
      W = lattice_adjacency (nr, nc, conn);
      expected = lattice_reference (nr, nc, conn);
      what = sprintf ('%d x %d, %d-connected', nr, nc, conn);
      assert (issparse (W) && isreal (W) && strcmp (class (W), 'double'), what);
      assert (isequal (W, expected), what);
      assert (nzmax (W), max (nnz (expected), 1), what);
      assert (isequal (W, W'), what);
      assert (nnz (diag (W)), 0, what);
      assert (all (nonzeros (W) == 1), what);
      if (nr >= 2 && nc >= 2)
        % corners have the fewest neighbours, inner pixels the most
        degree = full (sum (W));
        if (conn == 4)
          range = [2, 2 + (nr > 2) + (nc > 2)];
        else
          range = [3, (2 + (nr > 2)) * (2 + (nc > 2)) - 1];
        end
        assert (isequal ([min(degree) max(degree)], range), what);
      end
    end
  end

  % the connectivity and rounding rules
  assert (isequal (lattice_adjacency (3, 4), lattice_reference (3, 4, 4)));
  assert (isequal (lattice_adjacency (3, 4, 4.7), lattice_reference (3, 4, 4)));
  assert (isequal (lattice_adjacency (3, 4, 6), lattice_reference (3, 4, 8)));
  assert (isequal (lattice_adjacency (3, 4, 0), lattice_reference (3, 4, 8)));
  assert (isequal (lattice_adjacency (2.9, 4.2), lattice_reference (2, 4, 4)));

  % inputs outside the contract
  check_id (@() lattice_adjacency (3), 'lattice_adjacency:nargin');
  check_id (@() lattice_adjacency (0, 3), 'lattice_adjacency:size');
  check_id (@() lattice_adjacency (3, -1), 'lattice_adjacency:size');
  check_id (@() lattice_adjacency ([], 3), 'lattice_adjacency:input');
  check_id (@() lattice_adjacency (30000, 30000), 'lattice_adjacency:tooLarge');
end

% Neighbours of every pixel by row and column offsets, in plain Octave.
function W = lattice_reference (nr, nc, conn)
  P = nr * nc;
  [r, c] = ndgrid (1:nr, 1:nc);
  if (conn == 4)
    offsets = [-1 0; 1 0; 0 -1; 0 1];
  else
    [dr, dc] = ndgrid (-1:1, -1:1);
    offsets = [dr(:) dc(:)];
    offsets(all (offsets == 0, 2), :) = [];
  end
  i = []; j = [];
  for k = 1:rows (offsets)
    r2 = r + offsets(k, 1); c2 = c + offsets(k, 2);
    ok = r2 >= 1 & r2 <= nr & c2 >= 1 & c2 <= nc;
    i = [i; r2(ok)(:) + (c2(ok)(:) - 1) * nr];
    j = [j; r(ok)(:) + (c(ok)(:) - 1) * nr];
  end
  W = sparse (i, j, 1, P, P);
end
