function op = single_scale_operator(graph, nr, nc)
% The normalised affinity D^(-1/2)*(W + L + G)*D^(-1/2) of PIXEL_GRAPH's
% GRAPH of an NR x NC image (D the degrees, W, L and G symmetric, stored as
% lower triangles; W the near links) as an operator for LEADING_EIGENVECTORS.
% OP holds:
%   n, s        the order and D^(-1/2);
%   apply       the product with a block of vectors through
%               LOWER_SYM_PRODUCT, up to 12 columns a call (IN_CHUNKS), on
%               the near links and on the lattice and far links together;
%   coarse      a function giving the coarse problem of blocks of 4 x 4
%               pixels cut along weak links (COARSE_PROBLEM,
%               SPLIT_AT_EDGES), whose eigenvectors start the solve
%               and whose factor preconditions it, with its own coarser
%               levels (COARSER_LEVEL).
n = nr * nc;
d = sym_row_sums(graph.W) + sym_row_sums(graph.L);
if ~isempty(graph.G)
  d = d + sym_row_sums(graph.G);
end
s = 1 ./ sqrt(d);
% in place: the one copy of the weights is scaled where it is
N = graph.W;
diag_scale_sparse(N, s, s);
NL = diag_scale_sparse(graph.L, s, s);
op.n = n;
op.s = s;
% the lattice and far links in one matrix, a few entries a pixel beside
% the near links' dozens (a call of its own for the lattice link would cost
% as much as the far links)
NS = NL;
if ~isempty(graph.G)
  NS = NL + diag_scale_sparse(graph.G, s, s);
end
op.apply = @(X) in_chunks(@(Y) lower_sym_product(Y, N), X) + ...
                in_chunks(@(Y) lower_sym_product(Y, NS), X);
op.coarse = @() fine_coarse_problem(N, NL, NS, d, nr, nc);
end

function coarse = fine_coarse_problem(N, NL, NS, d, nr, nc)
% COARSE_PROBLEM on blocks of 4 x 4 pixels cut along the weak links of N
% (SPLIT_AT_EDGES), with its coarser levels on the grid of those blocks.
grid = ceil([nr nc] / 4);
[blockOf, origin] = split_at_edges(N, block_of(nr, nc, 4), prod(grid));
coarse = coarser_level(coarse_problem(N, NL, NS, d, blockOf, []), origin, grid);
end

function blockOf = block_of(nr, nc, side)
% The block of side x side pixels of every pixel, numbered down the columns
% of blocks.
[r, c] = ndgrid(0:nr - 1, 0:nc - 1);
blockOf = floor(r(:) / side) + floor(c(:) / side) * ceil(nr / side) + 1;
end
