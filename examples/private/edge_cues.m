function [emag, ephase] = edge_cues(grey)
% The cues of the intervening-contour weights, one plane per orientation
% (0, 45, 90 and 135 degrees): the magnitude of the first derivative of the
% smoothed image along that direction, scaled so that a unit step peaks at
% 1, and the sign of the second derivative, which changes where a segment
% between two pixels crosses an edge of that orientation.
sigma = 1;
x = -ceil(3 * sigma):ceil(3 * sigma);
g = exp(-x .^ 2 / (2 * sigma ^ 2));
g = g / sum(g);
g1 = -x / sigma ^ 2 .* g * sigma * sqrt(2 * pi);
g2 = (x .^ 2 / sigma ^ 4 - 1 / sigma ^ 2) .* g;
h = (numel(x) - 1) / 2;
% borders repeated, so that the image's frame is not an edge
pad = grey([ones(1, h), 1:end, end * ones(1, h)], [ones(1, h), 1:end, end * ones(1, h)]);
dr = conv2(g1', g, pad, 'valid');     % down the rows
dc = conv2(g', g1, pad, 'valid');     % across the columns
drr = conv2(g2', g, pad, 'valid');
dcc = conv2(g', g2, pad, 'valid');
drc = conv2(g1', g1, pad, 'valid') / (2 * pi * sigma ^ 2);
angles = (0:3) * pi / 4;
[nr, nc] = size(grey);
emag = zeros(nr, nc, numel(angles));
ephase = zeros(nr, nc, numel(angles));
for o = 1:numel(angles)
  c = cos(angles(o));
  s = sin(angles(o));
  emag(:, :, o) = abs(c * dc + s * dr);
  ephase(:, :, o) = sign(c ^ 2 * dcc + 2 * c * s * drc + s ^ 2 * drr);
end
end
