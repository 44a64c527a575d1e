function graph = merge_links(graph)
% TWO_SCALE_GRAPH's GRAPH with its three kinds of links in one lower
% triangle W = W + L + G (G among the tiles, which follow the pixels), L
% and G removed: the one copy of W that the graph stage makes. The lattice
% link lies on the near links' pattern, and G's far links add a few entries
% (on the sample scaled 4 x 77.73 M entries in the sum against 77.23 M of
% the pixels' and tiles' near links), so TWO_SCALE_OPERATOR's products then
% take one call of the projected product where the near links and the
% others took two and a sum (0.13 against 0.25 s for 12 columns there).
% Made in the stage that builds the graph, whose freed arrays the
% allocator still holds: a fresh array of W's size took 1.1 s to fault in
% there, against 0.35 s in reused memory.
pixels = size(graph.W, 1) - size(graph.G, 1);
graph.W = graph.W + (graph.L + blkdiag(sparse(pixels, pixels), graph.G));
graph = rmfield(graph, {'L', 'G'});
end
