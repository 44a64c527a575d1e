function op = single_scale_operator(graph, nr, nc, radius)
% The normalised affinity D^(-1/2)*(W + L + G)*D^(-1/2) of PIXEL_GRAPH's
% GRAPH (D the degrees, W, L and G symmetric, stored as lower triangles; the
% near links W of the given radius) as an operator for LEADING_EIGENVECTORS.
% OP holds:
%   n, s        the order and D^(-1/2);
%   apply       the product with a block of vectors through
%               LOWER_SYM_PRODUCT: on the near links and the lattice link
%               a few columns a call (IN_CHUNKS, CHUNK_WIDTH), on the far
%               links one (their entries lie far from the diagonal, where a
%               block of columns gains nothing);
%   coarse      a function giving the coarse problem of blocks of 4 x 4
%               pixels (COARSE_PROBLEM), whose eigenvectors start the solve
%               and whose factor preconditions it.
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
width = chunk_width(radius * nr);
op.n = n;
op.s = s;
if isempty(graph.G)
  far = @() NL;
  op.apply = @(X) in_chunks(@(Y) lower_sym_product(Y, N), X, width) + ...
                  in_chunks(@(Y) lower_sym_product(Y, NL), X, width);
else
  NG = diag_scale_sparse(graph.G, s, s);
  % the lattice and far links together only when the coarse problem is made
  far = @() NL + NG;
  op.apply = @(X) in_chunks(@(Y) lower_sym_product(Y, N), X, width) + ...
                  in_chunks(@(Y) lower_sym_product(Y, NL), X, width) + ...
                  in_chunks(@(Y) lower_sym_product(Y, NG), X, 1);
end
op.coarse = @() coarse_problem(N, NL, far(), d, block_of(nr, nc, 4), []);
end

function blockOf = block_of(nr, nc, side)
% The block of side x side pixels of every pixel, numbered down the columns
% of blocks.
[r, c] = ndgrid(0:nr - 1, 0:nc - 1);
blockOf = floor(r(:) / side) + floor(c(:) / side) * ceil(nr / side) + 1;
end
