function lab = srgb_to_lab(rgb)
% CIE Lab (D65 white) of an rows x columns x 3 sRGB image with values in
% 0..1: L* from 0 to 100, a* and b* about -100 to 100.
[nr, nc, ~] = size(rgb);
c = reshape(rgb, nr * nc, 3);
% undo the sRGB transfer curve
linear = ((c + 0.055) / 1.055) .^ 2.4;
low = c <= 0.04045;
linear(low) = c(low) / 12.92;
xyz = linear * [0.4124 0.3576 0.1805; 0.2126 0.7152 0.0722; 0.0193 0.1192 0.9505]';
xyz = xyz ./ repmat([0.95047 1 1.08883], nr * nc, 1);
f = xyz .^ (1 / 3);
small = xyz <= (6 / 29) ^ 3;
f(small) = xyz(small) / (3 * (6 / 29) ^ 2) + 4 / 29;
lab = reshape([116 * f(:, 2) - 16, 500 * (f(:, 1) - f(:, 2)), 200 * (f(:, 2) - f(:, 3))], ...
              nr, nc, 3);
end
