function write_segments(file, image, labels)
% A PNG of the segmentation: the image (grey or colour, on 0..1) with the
% region boundaries in red, beside a colour map of the regions.
[nr, nc] = size(labels);
k = max(labels(:));
edge = false(nr, nc);
edge(1:end - 1, :) = labels(1:end - 1, :) ~= labels(2:end, :);
edge(:, 1:end - 1) = edge(:, 1:end - 1) | labels(:, 1:end - 1) ~= labels(:, 2:end);
over = image;
if size(over, 3) == 1
  over = repmat(over, [1 1 3]);
end
red = [1 0.1 0.1];
for c = 1:3
  plane = over(:, :, c);
  plane(edge) = red(c);
  over(:, :, c) = plane;
end
palette = hsv(k);
% neighbouring labels get hues far apart: a step through the wheel coprime to k
step = max(1, round(k / 2.5));
while gcd(step, k) ~= 1
  step = step + 1;
end
palette = palette(mod((0:k - 1) * step, k) + 1, :) * 0.85 + 0.1;
regions = reshape(palette(labels(:), :), nr, nc, 3);
picture = uint8(round(255 * [over, ones(nr, 4, 3), regions]));
folder = fileparts(file);
if ~isempty(folder) && exist(folder, 'dir') ~= 7
  mkdir(folder);
end
imwrite(picture, file);
end
