function [V, lambda, info] = leading_eigenvectors(op, k, opts, name)
% The k leading eigenvectors V (n x k) and eigenvalues lambda (descending) of
% the symmetric operator OP (fields n and apply, a handle that multiplies a
% block of vectors; optionally applyInto, a handle that writes that product
% into columns of an array, and coarse, a handle giving the coarse problem
% of COARSE_PROBLEM; and storage, the class in which BLOCK_EIGENSOLVER holds
% its basis, 'single' where the handles take single blocks), by opts.solver:
%   'block'  BLOCK_EIGENSOLVER; from the coarse problem's eigenvectors,
%            interpolated, and preconditioned by its factor where OP has
%            one and the image is large enough for it to pay; the coarse
%            problem is solved the same way, from its own coarse problem
%            (COARSER_LEVEL), down to one of at most 200 blocks, solved
%            densely;
%   'eigs'   EIGS on single vectors, from a fixed start vector.
% Both stop at the relative residual opts.tol; both start from fixed
% vectors, so the same input gives the same result on every run. INFO
% holds what BLOCK_EIGENSOLVER reports (products, columns, residuals, and
% coarseProducts for the coarse problems), or for 'eigs' the residuals.
% Errors and warnings carry NAME. (OP.level, when present, marks a coarse
% problem it solves on the way, which takes its own coarse start at any size.)
n = op.n;
if k >= n - 1
  % too few pixels for an iterative solver: the operator as a full matrix
  [V, lambda] = dense_leading(op.apply(eye(n)), k);
  info = struct('products', 1, 'columns', n, 'residuals', zeros(1, k));
  return;
end
% the block: the k vectors and a few more. Narrower blocks were faster (on
% the sample, k = 8: 0.96 s with k + 2 vectors against 1.07 s), but their
% vectors were the wrong ones more often: with k + 2 a scene of nested
% squares at 240 x 320 (k = 4) gave an adjusted Rand index of 0.789 against
% 1.000 (EIGS 1.000), and with k + 1 the sample enlarged to 1 to 3 MP mixed
% coins with background more (purity 0.90 to 0.97 against 0.94 to 0.96)
m = min(n - 1, k + max(3, ceil(k / 2)));
if isfield(op, 'blockSize')
  % a coarse problem solved for a finer one's start: that one's block
  m = min(n - 1, op.blockSize);
end
switch opts.solver
  case 'eigs'
    start = mod((1:n)' * 0.6180339887498949, 1) - 0.5;
    eopts = struct('issym', true, 'isreal', true, 'tol', opts.tol, 'maxit', 1000, ...
                   'disp', 0, 'p', min(n, max(2 * k + 1, 40)), 'v0', start);
    [V, D] = eigs(@(x) op.apply(x), n, k, 'la', eopts);
    [lambda, order] = sort(diag(D), 'descend');
    V = V(:, order);
    R = op.apply(V) - V .* repmat(lambda', n, 1);
    info = struct('residuals', sqrt(sum(R .^ 2, 1)) / max(abs(lambda(1)), realmin));
  case 'block'
    start = [];
    startInto = [];
    precondition = [];
    preconditionInPlace = [];
    coarseProducts = 0;
    if isfield(op, 'coarse') && (n >= 20000 || isfield(op, 'level'))
      coarse = op.coarse();
      blocks = size(coarse.Nc, 1);
      if blocks < m
        % too few blocks for a start of m vectors: the fixed start
      elseif blocks <= 200
        % small enough for a dense eigen-decomposition: the coarse
        % problem's leading eigenvectors to rounding, in a few milliseconds
        % (eig with the vectors took 11 ms at 200 blocks on one thread, and
        % 0.93 s at 1000; the sample's 456 blocks, 99 ms, took 15 ms by the
        % block solver from the 29 below)
        A = full(coarse.Nc);
        Z = dense_leading(A + tril(A, -1)', m);
      else
        sub.n = blocks;
        sub.apply = @(X) in_chunks(@(Y) lower_sym_product(Y, coarse.Nc), X);
        % its own start from the level below (COARSER_LEVEL): on the sample,
        % solved to 1e-2 on uncut blocks, the coarse solve took 27 products
        % from a fixed start and 3 from the next level's
        sub.level = true;
        if isfield(coarse, 'next')
          sub.coarse = coarse.next;
        end
        % the same k vectors in a block as wide as this one's, and ten
        % times tighter than the solve it starts, down to the last level:
        % a solve only refines its start, and a vector that the start lacks
        % stays lacking while the others converge. Solved ten times looser
        % (and for a block of all m vectors, each level a wider one), the
        % levels lost one of nested squares at 240 x 320 (k = 4, the fourth
        % eigenvalue 0.999952 and the fifth 0.999758: the fine solve
        % converged to the fifth in 3 products, an adjusted Rand index of
        % 0.789 against EIGS's 1.000)
        sub.blockSize = m;
        subOpts = opts;
        if ~isfield(op, 'level')
          subOpts.tol = opts.tol / 10;
        end
        [~, ~, subInfo] = leading_eigenvectors(sub, k, subOpts, name);
        Z = subInfo.block;
        coarseProducts = subInfo.products + subInfo.coarseProducts;
        % its handles hold COARSE
        clear sub subInfo;
      end
      if blocks >= m
        % the coarse vectors interpolated, projected where they must meet
        % the operator's constraints; made by the solver as it begins (a
        % handle), so that no array of the start outlives its first basis
        % (0.18 GB on the sample scaled 4 x)
        % (the handles hold the interpolation P alone, not all of COARSE,
        % which goes before the solve)
        P = coarse.P;
        project = coarse.project;
        projectInto = coarse.projectInto;
        if isempty(project)
          start = @() P * Z;
        elseif ~isempty(projectInto)
          % projected into the solver's basis: no array of the projection
          % (and of the host's copy of it) beside the interpolated vectors
          startInto = @(Y) projectInto(P * Z, Y, 1);
        else
          start = @() project(P * Z);
        end
        clear P;
      end
      % preconditioned where the image is large enough for it to pay, and
      % on the coarse problems (on the sample the first of them took 98
      % products without, 58 with)
      if n >= 20000 || isfield(op, 'level')
        precondition = coarse.precondition;
        preconditionInPlace = coarse.preconditionInPlace;
      end
      % the coarse operator and its links are not needed by the solve (at
      % 1.86 MP on two scales some 0.1 GB)
      clear coarse;
    elseif isfield(op, 'project')
      % a start that meets the operator's constraints, made only where no
      % coarse start replaces it (on the sample scaled 4 x the fixed block
      % alone took 0.74 s, and was thrown away)
      start = @() op.project(fixed_start(n, m));
    end
    applyInto = [];
    if isfield(op, 'applyInto')
      applyInto = op.applyInto;
    end
    if isfield(op, 'giveBack') && op.giveBack
      % the holes of the graph's arrays (its pair list, the weights as the
      % plug-in returned them) given back before the basis and its
      % products are made, which do not fit in them: on the sample scaled
      % to 1.86 MP (two scales, radius 3) the stage's peak fell from 2.75
      % to 2.51 GB, for 0.5 s more of page faults; on the sample itself it
      % saved nothing and cost 0.08 s
      give_back_kept_memory();
    end
    storage = 'double';
    if isfield(op, 'storage')
      storage = op.storage;
    end
    [V, lambda, info] = block_eigensolver(op.apply, n, k, 'tol', opts.tol, 'start', start, ...
                                          'startInto', startInto, ...
                                          'blockSize', m, 'precondition', precondition, ...
                                          'preconditionInPlace', preconditionInPlace, ...
                                          'applyInto', applyInto, 'storage', storage, ...
                                          'name', name);
    info.coarseProducts = coarseProducts;
end
end

function [Z, lambda] = dense_leading(A, m)
% The m leading eigenvectors Z and eigenvalues lambda (descending) of the
% symmetric full matrix A.
[Z, D] = eig((A + A') / 2);
[lambda, order] = sort(diag(D), 'descend');
order = order(1:min(m, numel(order)));
Z = Z(:, order);
lambda = lambda(1:numel(order));
end
