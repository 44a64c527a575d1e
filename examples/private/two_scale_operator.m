function op = two_scale_operator(W, A)
% The normalised affinity D^(-1/2)*W*D^(-1/2) of TWO_SCALE_GRAPH's W
% restricted to its constraints A, as an operator for
% LEADING_EIGENVECTORS: apply multiplies a block of vectors by P*N*P, P the
% projector onto the complement of the constraints in the coordinates of
% the normalised problem (y = D^(1/2) x), through PROJECTED_SYM_PRODUCT
% with the triangular factor R of their QR factorisation. OP also holds
% n, s (D^(-1/2)) and A.
d = sym_row_sums(W);
s = 1 ./ sqrt(d);
N = diag_scale_sparse(W, s, s);
A = diag_scale_sparse(A, s, []);
R = qr(A, 0);   % no column pivoting: A'*A = R'*R
op.n = size(N, 1);
op.s = s;
op.A = A;
op.apply = @(X) in_chunks(@(Y) projected_sym_product(Y, N, A, R), X);
end
