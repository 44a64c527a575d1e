function L = lattice_link(nr, nc)
% The weak link between lattice neighbours of an nr x nc image (lower
% triangle of a sparse matrix): 0.03 for each pair of 4-neighbours, a
% thirtieth of a pair's weight with no edge between and no difference of
% colour. It keeps the graph connected: a region cut off completely by its
% edges would give the eigenvalue 1 once more, and the eigenvectors would
% mix such regions freely; yet it is too weak to hold two regions together
% across an edge, where every pair within the radius is near 0 and the
% region's own pairs near 1.
L = 0.03 * tril(lattice_adjacency(nr, nc, 4));
end
