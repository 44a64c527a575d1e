function op = single_scale_operator(graph, nr, nc)
% The normalised affinity D^(-1/2)*(W + L + G)*D^(-1/2) of PIXEL_GRAPH's
% GRAPH (D the degrees, W, L and G symmetric, stored as lower triangles) as
% an operator for LEADING_EIGENVECTORS. OP holds:
%   n, s        the order and D^(-1/2);
%   apply       the product with a block of vectors, through
%               LOWER_SYM_PRODUCT (IN_CHUNKS) on the near links and on the
%               sum of the small others;
%   coarse      a function giving the coarse problem of blocks of 4 x 4
%               pixels (COARSE_PROBLEM), whose eigenvectors start the solve
%               and whose factor preconditions it.
n = nr * nc;
% the lattice link and the far links are small beside W: one matrix
small = graph.L;
if ~isempty(graph.G)
  small = small + graph.G;
end
d = sym_row_sums(graph.W) + sym_row_sums(small);
s = 1 ./ sqrt(d);
N = diag_scale_sparse(graph.W, s, s);
NS = diag_scale_sparse(small, s, s);
NL = diag_scale_sparse(graph.L, s, s);
op.n = n;
op.s = s;
op.apply = @(X) in_chunks(@(Y) lower_sym_product(Y, N), X) + ...
                in_chunks(@(Y) lower_sym_product(Y, NS), X);
op.coarse = @() coarse_problem(N, NL, NS, d, nr, nc);
end
