function [rows, starts] = long_range_pairs(nr, nc, inner, outer, count)
% A pixel-pair list (0-based lower triangle, as WINDOW_PAIR_MAP gives) that
% joins every pixel of an nr x nc image to the pixels at COUNT fixed offsets
% at distances from INNER to OUTER: the same stencil at every pixel, its
% directions on a golden-angle spiral and its distances spread evenly over
% the ring's area, so that the pairs reach every direction and distance
% without a random draw. Offsets point forward in column-major order, so
% each pair is listed once, in the column of its first pixel.
j = (0:count - 1)';
theta = mod(j * 2.399963229728653, pi) - pi / 2;    % the golden angle, folded onto a half plane
rho = sqrt(inner ^ 2 + (outer ^ 2 - inner ^ 2) * (j + 0.5) / count);
dc = round(rho .* cos(theta));
dr = round(rho .* sin(theta));
backward = dc == 0 & dr < 0;
dr(backward) = -dr(backward);
keep = dc > 0 | dr > 0;
[delta, order] = unique(dr(keep) + dc(keep) * nr);   % ascending, each offset once
dr = dr(keep);
dc = dc(keep);
dr = dr(order);
dc = dc(order);
[r, c] = ndgrid(1:nr, 1:nc);
valid = false(numel(delta), nr * nc);
for t = 1:numel(delta)
  valid(t, :) = r(:)' + dr(t) >= 1 & r(:)' + dr(t) <= nr & c(:)' + dc(t) <= nc;
end
partners = repmat(uint32(0:nr * nc - 1), numel(delta), 1) + ...
           repmat(uint32(delta), 1, nr * nc);
rows = partners(valid);
starts = uint32([0; cumsum(sum(valid, 1))']);
end
