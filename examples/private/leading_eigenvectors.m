function [V, lambda] = leading_eigenvectors(apply, n, k)
% The k leading eigenvectors V (n x k) and eigenvalues lambda (descending) of
% the symmetric operator that APPLY multiplies a block of vectors by, to a
% tolerance that keeps the regions of nearly equal eigenvalues apart. From
% a fixed start, so the same input gives the same result on every run.
if k >= n - 1
  % too few pixels for an iterative solver: the operator as a full matrix
  A = zeros(n);
  for j = 1:n
    A(:, j) = apply([zeros(j - 1, 1); 1; zeros(n - j, 1)]);
  end
  [V, D] = eig((A + A') / 2);
  [lambda, order] = sort(diag(D), 'descend');
  V = V(:, order(1:k));
  lambda = lambda(1:k);
  return;
end
start = mod((1:n)' * 0.6180339887498949, 1) - 0.5;
eopts = struct('issym', true, 'isreal', true, 'tol', 1e-6, 'maxit', 1000, 'disp', 0, ...
               'p', min(n, max(2 * k + 1, 40)), 'v0', start);
[V, D] = eigs(@(x) apply(x), n, k, 'la', eopts);
[lambda, order] = sort(diag(D), 'descend');
V = V(:, order);
end
