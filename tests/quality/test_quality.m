% The segmentation examples on one development scene of each kind at noise
% 0.06 (QUALITY_SCENES), with their defaults and the true k: every result
% must agree with the truth by an adjusted Rand index of at least 0.95, on
% one scale, on two (SEGMENT_MULTISCALE) and refined. The development set
% scores 0.98 or more here (make quality); a boundary off by a pixel all
% along costs about 0.02, two regions merged or one split 0.25 or more, so
% 0.95 leaves room for the first and none for the second. 'auto' must find
% the true k on at least six of the seven scenes, and the coins sample on
% two scales must keep its regions pure (COIN_PURITY of at least 0.97). The
% scenes again at 240 x 320, where the eigensolver starts from its coarse
% problem, the two hardest for it larger, and the nested squares on two
% scales: each at 0.95 or more.
% Usage: octave-cli test_quality.m <folder of the plug-ins>
args = argv ();
addpath (args{1});
here = fileparts (mfilename ('fullpath'));
addpath (here);
addpath (fullfile (here, '..', '..', 'examples'));
scenes = quality_scenes (0.06);
failures = {};
rightK = 0;
for s = 1:numel (scenes)
  scene = scenes(s);
  results = struct ('what', {'one scale', 'two scales', 'refined'}, 'labels', {[], [], []});
  results(1).labels = segment_image (scene.image, 'k', scene.k);
  results(2).labels = segment_multiscale (scene.image, 'k', scene.k);
  % the fit prints a line per pass; the test prints its own
  evalc ('results(3).labels = segment_image (scene.image, ''k'', scene.k, ''refine'', true);');
  for r = 1:numel (results)
    score = adjusted_rand (results(r).labels, scene.truth);
    printf ('%-9s %-10s adjusted Rand index %.3f\n', scene.name, results(r).what, score);
    if score < 0.95
      failures{end + 1} = sprintf ('%s, %s: %.3f', scene.name, results(r).what, score);
    end
  end
  [~, k] = segment_image (scene.image, 'k', 'auto');
  printf ('%-9s k ''auto'' %d (true %d)\n', scene.name, k, scene.k);
  rightK += k == scene.k;
end
% the scenes at 240 x 320 (their shapes where they are at 90 x 120, on a
% larger background): images past 20000 pixels, whose eigenvectors start
% from the coarse problem on blocks of 4 x 4 pixels cut along weak links and
% are preconditioned by it; and the two that its faults cost: the thin
% lines (3 to 5 pixels wide, which uncut blocks cannot hold: 0.001) at 480 x
% 640 too, and the nested squares at noise 0.02 (whose fourth vector a
% start from loosely solved coarse levels lacks: 0.789), both at 240 x 320
% and at 480 x 640; and the nested squares at 900 x 1200, past a million
% pixels, where 'scales' 'auto' takes two (whose start, constant on tiles,
% lacked the fourth vector at the tolerance of one scale: 0.497)
large = [quality_scenes(0.06, [], [240 320]), quality_scenes(0.02, {'nested'}, [240 320]), ...
         quality_scenes(0.06, {'thin'}, [480 640]), quality_scenes(0.02, {'nested'}, [480 640]), ...
         quality_scenes(0.06, {'nested'}, [900 1200])];
noise = [0.06 * ones(1, 7), 0.02, 0.06, 0.02, 0.06];
for s = 1:numel (large)
  scene = large(s);
  score = adjusted_rand (segment_image (scene.image, 'k', scene.k), scene.truth);
  where = sprintf ('%d x %d, noise %.2f', size (scene.truth), noise(s));
  printf ('%-9s %s  adjusted Rand index %.3f\n', scene.name, where, score);
  if score < 0.95
    failures{end + 1} = sprintf ('%s at %s: %.3f', scene.name, where, score);
  end
end
% two scales at 240 x 320 (SEGMENT_MULTISCALE), the nested squares: at
% radius 4 and noise 0.06, whose tiles across the squares' edges left the
% start far from the fourth vector (0.79); with the default radius below a
% million pixels (6), at noise 0.10, where radius 4 loses the fourth region
% on either scale (0.789)
cases = {0.06, {'radius', 4}; 0.10, {}};
for c = 1:rows (cases)
  scene = quality_scenes (cases{c, 1}, {'nested'}, [240 320]);
  score = adjusted_rand (segment_multiscale (scene.image, 'k', scene.k, cases{c, 2}{:}), ...
                         scene.truth);
  printf ('%-9s 240 x 320, two scales, noise %.2f  adjusted Rand index %.3f\n', scene.name, ...
          cases{c, 1}, score);
  if score < 0.95
    failures{end + 1} = sprintf ('nested at 240 x 320 on two scales, noise %.2f: %.3f', ...
                                 cases{c, 1}, score);
  end
end
% the sample on two scales, the path of large photos: no region may mix
% coins with background (one scale scores 0.984, make quality)
coins = imread (fullfile (here, '..', '..', 'examples', 'coins.png'));
purity = coin_purity (double (coins) / 255, segment_image (coins, 'k', 8, 'scales', 2));
printf ('coins, two scales, k = 8: purity %.4f\n', purity);
if purity < 0.97
  failures{end + 1} = sprintf ('coins on two scales: purity %.4f', purity);
end
if rightK < 6
  failures{end + 1} = sprintf ('''auto'' found the true k on %d of 7 scenes', rightK);
end
if isempty (failures)
  printf ('PASS: every scene above 0.95, ''auto'' right on %d of 7\n', rightK);
  exit (0);
end
printf ('FAIL: %s\n', strjoin (failures, '; '));
exit (1);
