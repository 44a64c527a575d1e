function test_segment_image ()
% The segmentation examples on synthetic images with known regions
% (piecewise-constant shapes plus noise): the labels must agree with the
% truth by the adjusted Rand index, and bad input ends with clear errors.
% An index above 0.9 allows a few pixels along the boundaries to differ;
% two regions merged or one split in two give about 0.6 to 0.75.
  here = fileparts (mfilename ('fullpath'));
  addpath (fullfile (here, '..', '..', 'examples'), fullfile (here, '..', 'quality'));

  randn ('state', 5);
  [truth, clean] = shapes_image (64, 80);
  noisy = clean + 0.05 * randn (size (clean));
  labels = segment_image (noisy, 'k', 4);
  assert (isequal (size (labels), size (truth)));
  assert (all (labels(:) >= 1 & labels(:) <= 4 & labels(:) == fix (labels(:))));
  score = adjusted_rand (labels, truth);
  assert (score > 0.9, 'shapes: adjusted Rand index %.3f', score);

  % the same scene as an 8-bit colour image read from a file, refined
  file = [tempname() '.png'];
  cleanup = onCleanup (@() delete (file));
  colour = uint8 (255 * max (0, min (1, cat (3, noisy, 1 - noisy, 0.5 * noisy))));
  imwrite (colour, file);
  refined = segment_image (file, 'k', 4, 'refine', true);
  score = adjusted_rand (refined, truth);
  assert (score > 0.9, 'refined colour file: adjusted Rand index %.3f', score);

  % two scales tied by constraints
  labels = segment_multiscale (noisy, 'k', 4, 'tile', 4);
  score = adjusted_rand (labels, truth);
  assert (score > 0.9, 'two scales: adjusted Rand index %.3f', score);

  % the options of the solver and the graph: the same regions whichever
  % solver, scale or cue; 'auto' finds the four, and says when none stands
  % out (noise has no regions)
  [byEigs, k] = segment_image (noisy, 'k', 4, 'solver', 'EIGS');
  assert (k == 4 && adjusted_rand (byEigs, labels) > 0.98);
  assert (adjusted_rand (segment_image (noisy, 'k', 4, 'scales', 2), truth) > 0.9);
  assert (adjusted_rand (segment_image (noisy, 'k', 4, 'cues', 'contour'), truth) > 0.9);
  lastwarn ('');
  [~, k] = segment_image (noisy, 'k', 'auto');
  [~, id] = lastwarn ();
  assert (k == 4 && isempty (id));
  rand ('state', 2);
  evalc ('[~, k] = segment_image (rand (40, 50), ''k'', ''auto'', ''maxK'', 6);');
  [~, id] = lastwarn ();
  assert (strcmp (id, 'segment_image:noClearK') && k >= 2 && k <= 6);

  % bad input
  check_id (@() segment_image (1), 'segment_image:imageSize');
  check_id (@() segment_image (zeros (3, 0)), 'segment_image:image');
  check_id (@() segment_image (rand (3, 3), 'k', 10), 'segment_image:k');
  check_id (@() segment_image ([1 NaN; 0 1]), 'segment_image:image');
  check_id (@() segment_image ('no such file.png'), 'segment_image:file');
  check_id (@() segment_image (mfilename ('fullpath')), 'segment_image:file');
  check_id (@() segment_image (rand (8), 'kk', 2), 'segment_image:options');
  check_id (@() segment_image (rand (8), 'k', 1.5), 'segment_image:options');
  check_id (@() segment_image (rand (8), 'radius'), 'segment_image:options');
  check_error (@() segment_image (rand (8), 'rate', 0), 'Option ''rate'' must be a number above 0 and at most 1; got 0.');
  check_id (@() segment_image (rand (8), 'cues', 'colour'), 'segment_image:options');
  check_id (@() segment_image (rand (8), 'solver', 'lanczos'), 'segment_image:options');
  check_id (@() segment_image (rand (8), 'scales', 3), 'segment_image:options');
  check_id (@() segment_image (rand (8), 'k', 'many'), 'segment_image:options');
  check_id (@() segment_image (rand (8), 'tol', 1), 'segment_image:options');
  check_id (@() segment_image (rand (4), 'k', 'auto', 'maxK', 16), 'segment_image:k');
  check_id (@() segment_image (rand (5), 'scales', 2), 'segment_image:imageSize');
  % trillions of pairs: refused before any of them is made
  check_id (@() segment_image (zeros (2000, 2000, 'uint8'), 'radius', 50, 'scales', 1), ...
            'segment_image:memory');
  check_id (@() segment_multiscale (rand (8), 'scales', 2), 'segment_multiscale:options');
  check_id (@() refine_labels (rand (8), ones (8), 'band', -1), 'refine_labels:options');
  check_id (@() refine_labels (rand (8), ones (8), 'verbos'), 'refine_labels:options');
  check_id (@() refine_labels (rand (8), ones (7)), 'refine_labels:size');
end

function [truth, image] = shapes_image (nr, nc)
% Four regions of about equal area with curved, wavy boundaries (the cells
% of four seeds, two of them bent by a sine), each of its own grey.
  [c, r] = meshgrid (1:nc, 1:nr);
  seeds = [0.25 0.3; 0.3 0.78; 0.78 0.22; 0.72 0.7] .* [nr nc];
  distance = zeros (nr, nc, 4);
  for s = 1:4
    distance(:, :, s) = (r - seeds(s, 1)) .^ 2 + (c - seeds(s, 2)) .^ 2 + ...
                        30 * sin (c / 5 + s) * (s > 2);
  end
  [~, truth] = min (distance, [], 3);
  grey = [0.2 0.45 0.7 0.95];
  image = grey(truth);
end
