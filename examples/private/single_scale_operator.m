function op = single_scale_operator(graph, nr, nc)
% The normalised affinity D^(-1/2)*(W + G)*D^(-1/2) of PIXEL_GRAPH's GRAPH
% (D the degrees, W and G symmetric, stored as lower triangles) as an
% operator for LEADING_EIGENVECTORS. OP holds:
%   n, s        the order and D^(-1/2);
%   apply       the product with a block of vectors, through
%               LOWER_SYM_PRODUCT on the near links (IN_CHUNKS) and on the
%               far ones;
%   coarse      a function giving the coarse problem of blocks of 4 x 4
%               pixels (COARSE_PROBLEM), whose eigenvectors start the solve
%               and whose factor preconditions it.
n = nr * nc;
d = sym_row_sums(graph.W);
if ~isempty(graph.G)
  d = d + sym_row_sums(graph.G);
end
s = 1 ./ sqrt(d);
N = diag_scale_sparse(graph.W, s, s);
op.n = n;
op.s = s;
if isempty(graph.G)
  NG = [];
  op.apply = @(X) in_chunks(@(Y) lower_sym_product(Y, N), X);
else
  NG = diag_scale_sparse(graph.G, s, s);
  op.apply = @(X) in_chunks(@(Y) lower_sym_product(Y, N), X) + ...
                  in_chunks(@(Y) lower_sym_product(Y, NG), X);
end
op.coarse = @() coarse_problem(N, NG, d, nr, nc);
end
