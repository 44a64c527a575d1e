function [purity, mask] = coin_purity (grey, labels)
% How well LABELS keeps the coins of the coins sample apart from the
% background: a coin mask from Otsu's threshold of the smoothed image, and
% the share of the pixels that lie in the majority class of their region
% (1 when no region mixes coins with background). The sample's background
% brightens toward the top, so that a global threshold takes the top rows
% for coin; a quadratic surface fitted to the background pixels is taken
% out before the threshold, three times over, each time on the background
% of the mask before.
  t = -3:3;
  g = exp (-t .^ 2 / 2);
  g = g / sum (g);
  smooth = conv2 (g', g, grey, 'same') ./ conv2 (g', g, ones (size (grey)), 'same');
  [nr, nc] = size (grey);
  [c, r] = meshgrid (linspace (-1, 1, nc), linspace (-1, 1, nr));
  basis = [ones(nr * nc, 1), r(:), c(:), r(:) .^ 2, r(:) .* c(:), c(:) .^ 2];
  flat = smooth;
  mask = flat > otsu_threshold (flat(:));
  for pass = 1:3
    trend = basis * (basis(~mask(:), :) \ smooth(~mask(:)));
    flat = smooth - reshape (trend, nr, nc);
    mask = flat > otsu_threshold (flat(:));
  end
  counts = accumarray ([labels(:), 1 + mask(:)], 1, [max(labels(:)) 2]);
  purity = sum (max (counts, [], 2)) / numel (labels);
end

function t = otsu_threshold (v)
% The threshold that maximises the between-class variance of v, from a
% histogram of 256 bins.
  edges = linspace (min (v), max (v), 257);
  counts = histc (v, edges);
  counts = counts(1:256);
  counts(end) += sum (v >= edges(end));
  centres = (edges(1:end - 1) + edges(2:end)) / 2;
  p = counts(:) / sum (counts);
  omega = cumsum (p);
  mu = cumsum (p .* centres(:));
  between = (mu(end) * omega - mu) .^ 2 ./ (omega .* (1 - omega));
  between(~isfinite (between)) = 0;
  [~, best] = max (between);
  t = centres(best);
end
