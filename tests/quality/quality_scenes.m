function scenes = quality_scenes (noise, varargin)
% SCENES = QUALITY_SCENES (NOISE) makes the development scenes of the
% segmentation examples: images with known regions, 90 x 120 pixels, values
% on the 0..1 scale, with Gaussian noise of standard deviation NOISE added
% (clipped to 0..1, as an image file would hold it). SCENES is a struct
% array with fields name, image (rows x columns, or x 3 for colour), truth
% (region numbers 1..k) and k.
%
% SCENES = QUALITY_SCENES (NOISE, NAMES) makes only the scenes named in the
% cell array NAMES; QUALITY_SCENES (NOISE, NAMES, [NR NC]) makes them at
% another size (the shapes scale with it). The noise is seeded from the
% scene's name and the noise level, so every call gives the same images.
%
% The kinds: regions of unequal size on a background (two disks and a
% bar), nested regions, a region across a diagonal boundary, thin
% structures 3 to 5 pixels wide, smooth shading inside regions, colour
% regions of equal luminance, and a tiled mix of small and large blocks.
% Neighbouring regions differ by 0.25 to 0.35 in grey level (by some 45 to
% 60 units of CIE Lab for the colour scene).
  makers = struct ('disks_bar', @disks_bar, 'nested', @nested, 'diagonal', @diagonal, ...
                   'thin', @thin, 'shading', @shading, 'colour', @colour, ...
                   'blocks', @blocks);
  names = fieldnames (makers)';
  size_ = [90 120];
  if numel (varargin) >= 1 && ! isempty (varargin{1})
    names = varargin{1};
  end
  if numel (varargin) >= 2
    size_ = varargin{2};
  end
  scenes = struct ('name', {}, 'image', {}, 'truth', {}, 'k', {});
  for s = 1:numel (names)
    [truth, clean] = makers.(names{s}) (size_(1), size_(2));
    % a seed of the name and the noise level, so the scenes do not share noise
    randn ('state', sum (double (names{s}) .* (1:numel (names{s}))) + round (1000 * noise));
    image = min (1, max (0, clean + noise * randn (size (clean))));
    scenes(end + 1) = struct ('name', names{s}, 'image', image, 'truth', truth, ...
                              'k', max (truth(:)));
  end
end

function [r, c] = grid_of (nr, nc)
% Pixel coordinates scaled so that the shapes keep their place at any size.
  [c, r] = meshgrid ((1:nc) * 120 / nc, (1:nr) * 90 / nr);
end

function [truth, grey] = disks_bar (nr, nc)
% A large disk, a small disk and a bar on a background: four regions of very
% unequal size, which a cut that favours equal parts splits wrongly.
  [r, c] = grid_of (nr, nc);
  truth = ones (nr, nc);
  truth((r - 40) .^ 2 + (c - 38) .^ 2 <= 24 ^ 2) = 2;
  truth((r - 22) .^ 2 + (c - 95) .^ 2 <= 9 ^ 2) = 3;
  truth(r >= 62 & r <= 74 & c >= 70 & c <= 112) = 4;
  grey = [0.45 0.78 0.15 0.8](truth);
end

function [truth, grey] = nested (nr, nc)
% Three squares one inside the other, off centre, on a background.
  [r, c] = grid_of (nr, nc);
  truth = ones (nr, nc);
  truth(r >= 10 & r <= 82 & c >= 12 & c <= 100) = 2;
  truth(r >= 24 & r <= 66 & c >= 30 & c <= 78) = 3;
  truth(r >= 38 & r <= 54 & c >= 44 & c <= 60) = 4;
  grey = [0.1 0.38 0.64 0.92](truth);
end

function [truth, grey] = diagonal (nr, nc)
% Two halves split along a diagonal, and a disk that straddles the split.
  [r, c] = grid_of (nr, nc);
  truth = 1 + (r > 0.75 * c);
  truth((r - 45) .^ 2 + (c - 60) .^ 2 <= 16 ^ 2) = 3;
  grey = [0.3 0.6 0.9](truth);
end

function [truth, grey] = thin (nr, nc)
% Thin structures on a background: a bar 3 pixels wide, a diagonal band 5
% pixels wide and a vertical bar 4 pixels wide, each at least 12 pixels
% from the border and from the others, so that none walls off a part of
% the background.
  [r, c] = grid_of (nr, nc);
  truth = ones (nr, nc);
  truth(r >= 14 & r < 17 & c >= 14 & c <= 106) = 2;
  truth(abs ((r - 34) - 0.6 * (c - 16)) * cos (atan (0.6)) < 2.5 & c >= 16 & c <= 66) = 3;
  truth(r >= 32 & r <= 78 & c >= 90 & c < 94) = 4;
  grey = [0.5 0.82 0.2 0.8](truth);
end

function [truth, grey] = shading (nr, nc)
% Smooth shading inside the regions: the background darkens from left to
% right by 0.2, an ellipse brightens from top to bottom by 0.2; a square
% keeps one grey.
  [r, c] = grid_of (nr, nc);
  truth = ones (nr, nc);
  truth(((r - 45) / 30) .^ 2 + ((c - 42) / 28) .^ 2 <= 1) = 2;
  truth(r >= 25 & r <= 60 & c >= 84 & c <= 108) = 3;
  grey = 0.5 - 0.2 * c / 120;
  ellipse = truth == 2;
  grey(ellipse) = 0.62 + 0.2 * r(ellipse) / 90;
  grey(truth == 3) = 0.05;
end

function [truth, rgb] = colour (nr, nc)
% Regions of one luminance (CIE L* = 60) and different hue: a grey
% background, a red disk, a green square and a blue bar. Their grey levels
% are all but equal, so only colour tells them apart.
  [r, c] = grid_of (nr, nc);
  truth = ones (nr, nc);
  truth((r - 45) .^ 2 + (c - 32) .^ 2 <= 20 ^ 2) = 2;
  truth(r >= 15 & r <= 45 & c >= 70 & c <= 100) = 3;
  truth(r >= 62 & r <= 76 & c >= 62 & c <= 114) = 4;
  lab = [60 0 0; 60 48 28; 60 -42 32; 60 8 -46];
  rgb = reshape (lab_to_srgb (lab(truth(:), :)), nr, nc, 3);
end

function [truth, grey] = blocks (nr, nc)
% A tiled mix: a large block, two medium ones and a small one, each against
% two or three others, all grey levels 0.25 to 0.35 from their neighbours.
  [r, c] = grid_of (nr, nc);
  truth = ones (nr, nc);
  truth(c > 64) = 2;
  truth(c > 64 & r > 50) = 3;
  truth(r >= 30 & r <= 44 & c >= 20 & c <= 34) = 4;
  grey = [0.35 0.65 0.95 0.65](truth);
end

function rgb = lab_to_srgb (lab)
% CIE Lab (D65 white) to sRGB on 0..1, one colour a row, clipped to the gamut.
  white = [0.95047 1 1.08883];
  fy = (lab(:, 1) + 16) / 116;
  f = [fy + lab(:, 2) / 500, fy, fy - lab(:, 3) / 200];
  xyz = f .^ 3;
  small = f <= 6 / 29;
  xyz(small) = 3 * (6 / 29) ^ 2 * (f(small) - 4 / 29);
  xyz = xyz .* white;
  m = [3.2406 -1.5372 -0.4986; -0.9689 1.8758 0.0415; 0.0557 -0.2040 1.0570];
  linear = xyz * m';
  rgb = 1.055 * max (linear, 0) .^ (1 / 2.4) - 0.055;
  low = linear <= 0.0031308;
  rgb(low) = 12.92 * linear(low);
  rgb = min (1, max (0, rgb));
end
