function [k, gap] = choose_k(lambda, maxK)
% The number of regions, from 2 to MAXK, read off the leading eigenvalues
% LAMBDA (descending, at least MAXK + 1 of them) of the normalised affinity.
% With mu = 1 - lambda, mu(j) is about the cost of cutting the graph into j
% parts (the normalised cut); k regions that the cues really separate cost
% little, and a (k+1)-th part must cut through one of them, at a cost far
% above. So k is where mu(k+1) / mu(k) is largest: the largest relative gap
% (mu(k+1) - mu(k)) / mu(k+1). Values of mu below 1e-6, the accuracy of the
% eigenvalues, count as 1e-6. GAP is that largest ratio: where regions are
% clear it is 2 or more (5 to 60 on the development scenes); in a photo of
% many alike regions none stands out and the ratios stay near 1 to 2.5,
% when the k chosen is only the coarsest split.
mu = max(1 - lambda(:), 1e-6);
ratio = mu(3:maxK + 1) ./ mu(2:maxK);
[gap, best] = max(ratio);
k = best + 1;
end
