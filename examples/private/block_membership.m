function [B, counts, br, bc] = block_membership(nr, nc, block)
% Pixels x blocks of an nr x nc image: B (sparse) is 1 where the pixel lies
% in the block (block x block pixels, cut at the image's edges, numbered
% down the columns of blocks: br down, bc across); counts holds the pixels
% of each block.
br = ceil(nr / block);
bc = ceil(nc / block);
[r, c] = ndgrid(0:nr - 1, 0:nc - 1);
B = sparse((1:nr * nc)', floor(r(:) / block) + floor(c(:) / block) * br + 1, 1, nr * nc, br * bc);
counts = full(sum(B, 1))';
end
