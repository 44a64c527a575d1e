function [emag, ephase, smoothed] = edge_cues(features, sigma)
% The cues of the intervening-contour weights at the scale SIGMA (pixels),
% one plane per orientation (0, 45, 90 and 135 degrees): the magnitude of
% the first Gaussian derivative along that direction, scaled so that a unit
% step peaks at 1, and the sign of the second derivative along it, which
% changes where a segment between two pixels crosses an edge of that
% orientation. With several channels (colour) the magnitude is the length
% of the channels' derivatives together, and the sign is that of the
% channel whose derivative is the largest there, the one the edge is in.
% The derivatives of a Gaussian of SIGMA pixels average the noise over
% about that many pixels, so that pixel-sized noise steps stay well below
% a true edge. SMOOTHED is FEATURES filtered with the same Gaussian. Borders
% are repeated, so that the frame is not an edge.
h = ceil(3 * sigma);
x = -h:h;
g = exp(-x .^ 2 / (2 * sigma ^ 2));
g = g / sum(g);
d1 = -x / sigma ^ 2 .* g;                       % first derivative of g
d2 = (x .^ 2 / sigma ^ 4 - 1 / sigma ^ 2) .* g;  % second derivative
step = sigma * sqrt(2 * pi);                    % the peak of d1 on a unit step is 1 / step
[nr, nc, channels] = size(features);
angles = (0:3) * pi / 4;
emag = zeros(nr, nc, 4);
ephase = zeros(nr, nc, 4);
strongest = zeros(nr, nc, 4);
smoothed = zeros(nr, nc, channels);
rowsPad = [ones(1, h), 1:nr, nr * ones(1, h)];
colsPad = [ones(1, h), 1:nc, nc * ones(1, h)];
for ch = 1:channels
  pad = features(rowsPad, colsPad, ch);
  smoothed(:, :, ch) = conv2(g', g, pad, 'valid');
  dr = conv2(d1', g, pad, 'valid') * step;      % down the rows
  dc = conv2(g', d1, pad, 'valid') * step;      % across the columns
  drr = conv2(d2', g, pad, 'valid');
  dcc = conv2(g', d2, pad, 'valid');
  drc = conv2(d1', d1, pad, 'valid');
  for o = 1:4
    c = cos(angles(o));
    s = sin(angles(o));
    first = abs(c * dc + s * dr);
    emag(:, :, o) = emag(:, :, o) + first .^ 2;
    larger = first > strongest(:, :, o);
    strongest(:, :, o) = max(strongest(:, :, o), first);
    second = sign(c ^ 2 * dcc + 2 * c * s * drc + s ^ 2 * drr);
    plane = ephase(:, :, o);
    plane(larger) = second(larger);
    ephase(:, :, o) = plane;
  end
end
emag = sqrt(emag);
end
