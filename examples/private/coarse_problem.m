function coarse = coarse_problem(N, NL, NS, d, nr, nc)
% The problem of SINGLE_SCALE_OPERATOR (N, NL and NS: the lower triangles
% of its normalised near links, lattice link and lattice and far links
% together; d the degrees) on blocks of 4 x 4 pixels: its restriction to vectors that are constant on every block in
% the coordinates of the generalised problem (x = D^(1/2)*u with u
% constant on blocks), whose eigenvectors are the best such approximations
% of the pixels' and cost a sixteenth of the work. COARSE holds:
%   P          pixels x blocks, orthonormal columns: block j's vector;
%   Nc         the lower triangle of the coarse operator P'*N*P with the
%              far links, for LOWER_SYM_PRODUCT;
%   precondition  R -> P*inv(I - Nl + sigma*I)*P'*R + (R - P*P'*R), Nl the
%              coarse operator of the near links and the lattice link (its
%              Cholesky factor is sparse, the far links would fill it): an
%              approximate
%              inverse of I - N, the shifted Laplacian whose smallest
%              eigenvalues are the ones sought, for the eigensolver.
B = block_membership(nr, nc, 4);
volume = B' * d;
P = diag_scale_sparse(B, sqrt(d), 1 ./ sqrt(volume));
nearLinks = galerkin(N, P);
near = nearLinks + galerkin(NL, P);
coarse.P = P;
coarse.Nc = tril(nearLinks + galerkin(NS, P));
clear nearLinks;
[pixels, blocks, weights] = find(P);
blockOf = zeros(size(P, 1), 1);
weight = zeros(size(P, 1), 1);
blockOf(pixels) = blocks;
weight(pixels) = weights;
% the shift keeps the factor positive definite: I - Nl has the eigenvalue 0
sigma = 1e-3;
m = size(near, 1);
[U, failed, Q] = chol(speye(m) * (1 + sigma) - near);
if failed
  coarse.precondition = [];
else
  coarse.precondition = @(R) two_level(R, P, U, Q, blockOf, weight);
end
end

function C = galerkin(L, P)
% P'*(L + L' - diag(L))*P, symmetric, from the stored lower triangle L.
M = P' * (L * P);
C = M + M' - P' * spdiags(diag(L), 0, size(L, 1), size(L, 1)) * P;
C = (C + C') / 2;
end

function Z = two_level(R, P, U, Q, blockOf, weight)
% The coarse solve on the blocks' part of R, the rest of R as it is; P*Y
% as a gather (Octave's sparse-times-full is slow, its transpose is not).
Rc = P' * R;
E = Q * (U \ (U' \ (Q' * Rc))) - Rc;
Z = R + weight .* E(blockOf, :);
end
