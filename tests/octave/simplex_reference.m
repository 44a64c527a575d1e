function x = simplex_reference (v)
% The Euclidean projection of v onto the probability simplex by sorting:
% x = max (v - tau, 0), tau from the largest prefix of the values in
% descending order whose shifted last entry stays positive. Plain Octave,
% shared by the tests and the benchmarks.
  u = sort (v(:), 'descend');
  sums = cumsum (u);
  j = (1:numel (u))';
  rho = find (u - (sums - 1) ./ j > 0, 1, 'last');
  tau = (sums(rho) - 1) / rho;
  x = reshape (max (v - tau, 0), size (v));
end
