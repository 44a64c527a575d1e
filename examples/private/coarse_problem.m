function coarse = coarse_problem(N, NL, NS, d, blockOf, project, local, projectInto, nearOnly)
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
% preconditioner; PROJECTINTO, when given, writes that projection of a
% block X into columns FIRST onward of Y, PROJECTINTO(X, Y, FIRST), in Y's
% own storage.
% LOCAL, when not empty, is the number of nodes (the pixels) beyond which
% the links of N are long (the tiles' among themselves, near and far): the
% preconditioner leaves them out, as it leaves out the far links.
% NEARONLY, when given, is the lower triangle of the links the
% preconditioner keeps, in place of those of N and NL (less LOCAL's): a
% finer level's near, so that the far links stay out of the factors of the
% coarser levels too (COARSER_LEVEL).
% COARSE holds:
%   P             nodes x blocks, orthonormal columns: block j's vector;
%   project       PROJECT: where not empty, the blocks' vectors do not meet
%                 the constraints, and a start made of them is projected;
%   projectInto   PROJECTINTO, or empty;
%   volume        the blocks' volumes (their nodes' degrees summed), the
%                 degrees of the coarse problem's own coarse problem;
%   Nc            the lower triangle of P'*(N + NS)*P, for LOWER_SYM_PRODUCT;
%   near          the lower triangle of the links the preconditioner keeps,
%                 restricted: P'*(N + NL)*P without the far and long links;
%   precondition  R -> P*inv(I - Nl + sigma*I)*P'*R + (R - P*P'*R), Nl the
%                 coarse operator of the near links and the lattice link
%                 alone (its Cholesky factor stays sparse, the far and long
%                 links would fill it): an approximate inverse of I - N, the
%                 shifted Laplacian whose smallest eigenvalues are the ones
%                 sought; empty when the factor cannot be had. It works in
%                 R's own storage (COARSE_CORRECTION in place), so R is
%                 overwritten: pass a block that nothing else holds;
%   preconditionInPlace  (Y, first, w): the same for the residuals in
%                 Y(:, first:first+w-1), written over them in Y's own
%                 storage (through a slice of those columns), the projection
%                 by PROJECTINTO, so that no array of the result is made
%                 (which the host fills and copies); empty where there is
%                 no factor, or a projection without PROJECTINTO.
n = numel(blockOf);
blocks = max(blockOf);
volume = accumarray(blockOf(:), d(:), [blocks 1]);
weight = sqrt(d(:)) ./ sqrt(volume(blockOf(:)));
P = sparse((1:n)', blockOf(:), weight, n, blocks);
% the lower triangles of the restrictions, by COARSE_RESTRICTION on all
% cores (on the sample scaled 4 x, 0.09 s against 1.18 s for P'*(L*P) and
% the sums and transposes around it in Octave)
restrict = @(L) coarse_restriction(L, blockOf, weight, blocks);
nearLinks = restrict(N);
if nargin > 8 && ~isempty(nearOnly)
  % a coarser level: the restriction of the finer level's near links. Of
  % N, which holds the far links restricted too, the factor filled in: on
  % two scales at 4.5 MP the tiles' coarse problem (10063 blocks, 62 links
  % a block) had a factor of 13.8 M entries, made in 1.5 s, and each of its
  % solves took 90 ms for 11 vectors
  near = restrict(nearOnly);
else
  near = nearLinks;
  if ~isempty(NL)
    near = near + restrict(NL);
  end
  if nargin > 6 && ~isempty(local)
    % the links among the nodes beyond LOCAL, restricted alike, taken out
    far = local + 1:n;
    near = near - coarse_restriction(N(far, far), blockOf(far), weight(far), blocks);
  end
end
coarse.near = near;
coarse.P = P;
coarse.project = project;
coarse.projectInto = [];
if nargin > 7
  coarse.projectInto = projectInto;
end
coarse.volume = volume;
if isempty(NS)
  coarse.Nc = nearLinks;
else
  coarse.Nc = nearLinks + restrict(NS);
end
clear nearLinks;
% the whole symmetric matrix, for CHOL
near = near + tril(near, -1)';
% the shift keeps the factor positive definite: I - Nl has the eigenvalue 0
sigma = 1e-3;
[U, failed, order] = chol(speye(blocks) * (1 + sigma) - near, 'vector');
coarse.preconditionInPlace = [];
if failed
  coarse.precondition = [];
else
  if isempty(project)
    coarse.preconditionInPlace = @(Y, first, w) ...
        two_level_in_place(Y(:, first:first + w - 1), blockOf(:), weight, U, order);
  elseif nargin > 7 && ~isempty(projectInto)
    coarse.preconditionInPlace = @(Y, first, w) ...
        projectInto(two_level(Y(:, first:first + w - 1), blockOf(:), weight, U, order), Y, first);
  end
  if isempty(project)
    coarse.precondition = @(R) two_level(R, blockOf(:), weight, U, order);
  else
    coarse.precondition = @(R) project(two_level(R, blockOf(:), weight, U, order));
  end
end
end

function R = two_level(R, blockOf, weight, U, order)
% R + P*(inv(A) - I)*P'*R, U'*U = A(order, order), in R's own storage: the
% restriction, the two triangular solves and the gather in one threaded
% call (on the sample scaled 4 x, 35 ms a 12-column block against 155 ms
% for Octave's P'*R, its sparse solves and the gather, and against some
% 45 ms more for a new array of the result, which the host fills and
% copies).
coarse_correction(R, blockOf, weight, U, order);
end

function two_level_in_place(R, blockOf, weight, U, order)
% TWO_LEVEL with no result, for a slice R of the solver's basis: a result
% would be kept as ans, sharing the basis's storage, and the basis's next
% change would copy it whole.
coarse_correction(R, blockOf, weight, U, order);
end
