function coarse = coarse_problem(N, NL, NS, d, blockOf, project, local)
% The coarse problem of an operator of SINGLE_SCALE_OPERATOR or
% TWO_SCALE_OPERATOR (N, NL and NS: the lower triangles of its normalised
% near links, of its lattice link, and of the lattice and far links
% together, NL and NS empty where N holds them all; d the degrees) on the
% blocks that BLOCKOF gives every node: its
% restriction to the vectors that are constant on every block in the
% coordinates of the generalised problem (x = D^(-1/2)*y with x constant on
% blocks), whose eigenvectors are the best such approximations of the
% operator's, at a fraction of the cost. PROJECT, when not empty, is the
% projector onto the complement of the operator's constraints, where the
% vectors constant on blocks do not meet them by themselves; it follows the
% preconditioner.
% LOCAL, when not empty, is the number of nodes (the pixels) beyond which
% the links of N are long (the tiles' among themselves, near and far): the
% preconditioner leaves them out, as it leaves out the far links.
% COARSE holds:
%   P             nodes x blocks, orthonormal columns: block j's vector;
%   Nc            the lower triangle of P'*(N + NS)*P, for LOWER_SYM_PRODUCT;
%   precondition  R -> P*inv(I - Nl + sigma*I)*P'*R + (R - P*P'*R), Nl the
%                 coarse operator of the near links and the lattice link
%                 alone (its Cholesky factor stays sparse, the far and long
%                 links would fill it): an approximate inverse of I - N, the
%                 shifted Laplacian whose smallest eigenvalues are the ones
%                 sought; empty when the factor cannot be had.
n = numel(blockOf);
blocks = max(blockOf);
volume = accumarray(blockOf(:), d(:), [blocks 1]);
weight = sqrt(d(:)) ./ sqrt(volume(blockOf(:)));
P = sparse((1:n)', blockOf(:), weight, n, blocks);
nearLinks = galerkin(N, P);
near = nearLinks;
if ~isempty(NL)
  near = near + galerkin(NL, P);
end
if nargin > 6 && ~isempty(local)
  % the links among the nodes beyond LOCAL, restricted alike, taken out
  far = local + 1:n;
  near = near - galerkin(N(far, far), P(far, :));
end
coarse.P = P;
if isempty(NS)
  coarse.Nc = tril(nearLinks);
else
  coarse.Nc = tril(nearLinks + galerkin(NS, P));
end
clear nearLinks;
% the shift keeps the factor positive definite: I - Nl has the eigenvalue 0
sigma = 1e-3;
[U, failed, order] = chol(speye(blocks) * (1 + sigma) - near, 'vector');
if failed
  coarse.precondition = [];
else
  % the two triangular solves both as lower ones, the second on the
  % factor with its rows and columns reversed: Octave's solve with an
  % upper triangular sparse matrix is some three times slower
  factor.lower = U';
  factor.reversed = U(end:-1:1, end:-1:1);
  factor.order = order;
  factor.back = order(end:-1:1);
  clear U;
  if isempty(project)
    coarse.precondition = @(R) two_level(R, P, factor, blockOf, weight);
  else
    coarse.precondition = @(R) project(two_level(R, P, factor, blockOf, weight));
  end
end
end

function C = galerkin(L, P)
% P'*(L + L' - diag(L))*P, symmetric, from the stored lower triangle L.
M = P' * (L * P);
C = M + M' - P' * spdiags(diag(L), 0, size(L, 1), size(L, 1)) * P;
C = (C + C') / 2;
end

function Z = two_level(R, P, factor, blockOf, weight)
% The coarse solve on the blocks' part of R, the rest of R as it is; P*Y
% as a gather (Octave's sparse-times-full is slow, its transpose is not).
% The factor is U with U'*U = A(order, order); U\Y is J*((J*U*J)\(J*Y))
% with J the reversal.
Rc = P' * R;
Y = factor.lower \ Rc(factor.order, :);
Y = factor.reversed \ Y(end:-1:1, :);
E = zeros(size(Rc));
E(factor.back, :) = Y;
E = E - Rc;
% the weights in place on the gathered rows (BROADCAST_VECTOR_OP, on every
% core): half the time of weight .* E(blockOf, :), which makes one more
% array of R's size
Z = E(blockOf, :);
broadcast_vector_op(Z, weight, '.*', 'col');
Z = Z + R;
end
