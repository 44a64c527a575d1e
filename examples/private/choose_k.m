function k = choose_k(lambda, maxK)
% The number of regions, from 2 to MAXK, read off the leading eigenvalues
% LAMBDA (descending, at least MAXK + 1 of them) of the normalised affinity.
% With mu = 1 - lambda, mu(j) is about the cost of cutting the graph into j
% parts (the normalised cut); k regions that the cues really separate cost
% little, and a (k+1)-th part must cut through one of them, at a cost far
% above. So k is where mu(k+1) / mu(k) is largest: the largest relative gap
% (mu(k+1) - mu(k)) / mu(k+1). Values of mu below 1e-6, the accuracy of the
% eigenvalues, count as 1e-6.
mu = max(1 - lambda(:), 1e-6);
ratio = mu(3:maxK + 1) ./ mu(2:maxK);
[~, best] = max(ratio);
k = best + 1;
end
