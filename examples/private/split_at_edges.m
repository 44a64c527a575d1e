function [blockOf, origin] = split_at_edges(L, block, m)
% Every one of the M blocks of nodes that BLOCK gives (1 to M) cut into the
% connected parts of its strong links (SPLIT_BLOCKS on the lower triangle
% L of the links): a link is strong where it holds at least a quarter of
% the strongest link of one of its two nodes, so that a block across an
% edge of the image becomes a block on either side, and a node weakly
% linked to all (noise) joins its strongest neighbour. BLOCKOF gives every
% node its part, ORIGIN every part its block.
%
% Blocks that straddle an edge cannot hold a structure narrower than
% themselves: on blocks of 4 x 4 pixels, the coarse problem of three lines
% 3 to 5 pixels wide at 240 x 320 held none of the lines' eigenvectors
% (its best Ritz value on the image 0.99888 against the lines' 0.99984),
% and the solve converged to the vectors after them (an adjusted Rand
% index of 0.001 against EIGS's 0.997). Cut, the blocks were 5124 for
% 4800, the lines were in the start, and the index was 0.997. A link
% strong only where it holds a quarter of the stronger of its nodes' best
% left every small part on its own at the coarser levels: on the sample
% the levels held 10570, 2049, 1061, 694 and 494 blocks, against 9318, 835,
% 113 and 26.
[blockOf, origin] = split_blocks(L, block, m, 0.25);
end
