function coarse = coarser_level(coarse, cells, grid)
% COARSE (of COARSE_PROBLEM) with next: a function giving the coarse problem
% of COARSE's own operator (its Nc, the blocks' volumes for degrees) on
% blocks of 4 x 4 of its nodes' cells, each cut along its weak links
% (SPLIT_AT_EDGES), itself with a next, down to one cell. Node j of COARSE
% lies in cell CELLS(j), column-major, of a GRID(1) x GRID(2) grid (the
% blocks of pixels, or the tiles); a cell may hold several nodes.
% LEADING_EIGENVECTORS starts the solve of a coarse problem from the next
% one's eigenvectors, so that none starts from vectors that know nothing of
% the image.
[r, c] = ind2sub(grid, cells(:));
nextGrid = ceil(grid / 4);
parent = floor((r - 1) / 4) + floor((c - 1) / 4) * nextGrid(1) + 1;
[nextCells, ~, group] = unique(parent);
if numel(nextCells) > 1 && numel(nextCells) < numel(cells)
  coarse.next = @() next_level(coarse, group, nextCells, nextGrid);
end
end

function next = next_level(coarse, group, nextCells, nextGrid)
% The coarse problem of COARSE on its nodes' groups (GROUP, one of the
% cells NEXTCELLS of NEXTGRID each), cut along weak links, its
% preconditioner's factor made of COARSE's near links alone where COARSE
% holds them (COARSE_PROBLEM's near), of all of Nc otherwise.
[blockOf, origin] = split_at_edges(coarse.Nc, group, numel(nextCells));
near = [];
if isfield(coarse, 'near')
  near = coarse.near;
end
next = coarser_level(coarse_problem(coarse.Nc, [], [], coarse.volume, blockOf, [], [], [], ...
                                    near), nextCells(origin), nextGrid);
end
