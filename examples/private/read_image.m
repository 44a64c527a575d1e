function [grey, features, picture] = read_image(image, who)
% The pixels of IMAGE (an array of any numeric or logical class, grey or
% colour, or the name of an image file) scaled to 0..1 by the image's own
% least and greatest value, so that edge and feature scales mean the same
% whatever the class and range. GREY is the grey level (the luma of a colour
% image), for pictures and edges; FEATURES the values the affinity compares:
% the grey level itself, or for a colour image its CIE Lab coordinates
% divided by 100 (L* 0..1), in which equal steps look about equally
% different. A colour image whose three planes are equal is grey. PICTURE
% is the image itself on 0..1, for the picture of the result. Errors carry
% <who>:<reason>.
if ischar(image)
  if exist(image, 'file') ~= 2
    error([who ':file'], 'The image file ''%s'' does not exist.', image);
  end
  try
    [pixels, map] = imread(image);
  catch err
    error([who ':file'], 'The file ''%s'' could not be read as an image: %s', image, ...
          err.message);
  end
  if ~isempty(map)
    pixels = reshape(map(double(pixels) + 1, :), [size(pixels) 3]);
  end
  image = pixels;
end
if ~(isnumeric(image) || islogical(image)) || ~isreal(image)
  error([who ':image'], 'The image must be a real numeric array or a file name.');
end
if isempty(image)
  error([who ':image'], 'The image is empty.');
end
if ndims(image) > 3 || ~any(size(image, 3) == [1 3])
  error([who ':image'], ...
        'The image must be rows x columns (grey) or rows x columns x 3 (colour); it is %s.', ...
        mat2str(size(image)));
end
image = double(image);
if any(~isfinite(image(:)))
  error([who ':image'], 'The image holds NaN or infinite values.');
end
low = min(image(:));
span = max(image(:)) - low;
if span > 0
  image = (image - low) / span;
else
  image = zeros(size(image));
end
if size(image, 3) == 3 && isequal(image(:, :, 1), image(:, :, 2), image(:, :, 3))
  image = image(:, :, 1);
end
picture = image;
if size(image, 3) == 3
  grey = 0.2989 * image(:, :, 1) + 0.5870 * image(:, :, 2) + 0.1140 * image(:, :, 3);
  features = srgb_to_lab(image) / 100;
else
  grey = image;
  features = image;
end
end
