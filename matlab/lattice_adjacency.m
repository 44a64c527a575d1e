%LATTICE_ADJACENCY  Adjacency matrix of the 4- or 8-connected pixel lattice.
%   W = LATTICE_ADJACENCY(NR, NC) returns the P x P sparse double matrix,
%   P = NR*NC, holding 1 at (p, q) for every pair of 4-connected neighbouring
%   pixels (left, up, down, right), pixels numbered column-major from 1.
%   W = LATTICE_ADJACENCY(NR, NC, CONNECTIVITY) with CONNECTIVITY 4 gives the
%   same; any other value gives the 8-connected lattice, diagonals included.
%
%   NR, NC        numbers of image rows and columns, rounded down, at least 1.
%   CONNECTIVITY  rounded down; 4 (the default) or anything else for 8.
%
%   W is symmetric with a zero diagonal and exactly its stored entries:
%   2*(2*NR*NC - NR - NC) for 4-connectivity, 8*NR*NC - 6*NR - 6*NC + 4 for
%   8-connectivity. Inputs beyond the third are ignored.
%
%   Errors: lattice_adjacency:nargin for fewer than two inputs;
%   lattice_adjacency:input for an empty or non-numeric input;
%   lattice_adjacency:size for a size below 1; lattice_adjacency:tooLarge when
%   P or the entry count does not fit 32-bit counts;
%   lattice_adjacency:outOfMemory when the matrix cannot be created.
%
%   Example:
%     >> W = lattice_adjacency(2, 2);
%     >> nnz(W)
%     ans = 8
%     >> full(W)
%     ans =
%        0   1   1   0
%        1   0   0   1
%        1   0   0   1
%        0   1   1   0
%     >> d = full(sum(lattice_adjacency(100, 100, 8)));
%     >> [min(d) max(d)]                   % degrees 3 (corners) to 8
%     ans =
%        3   8
%
%
%   See also WINDOW_PAIR_MAP, PIXEL_PAIR_WEIGHTS, TILE_LABELS, SYM_ROW_SUMS.
