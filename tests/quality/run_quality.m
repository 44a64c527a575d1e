% The quality report of the segmentation examples on the development scenes
% (QUALITY_SCENES at noise 0.02, 0.06 and 0.10), in two steps around the
% peer (peer_scikit_learn.py), so that no shell command is built here:
%   octave-cli run_quality.m <plug-ins> <folder> ours
%     segments every scene with the defaults of SEGMENT_IMAGE (k given),
%     with 'k', 'auto', with SEGMENT_MULTISCALE and with 'refine', true,
%     and writes <folder>/scenes.mat (for the peer) and <folder>/ours.mat;
%   octave-cli run_quality.m <plug-ins> <folder> report
%     reads both results and writes <folder>/report.md (adjusted Rand index
%     per scene and noise level, times, the k chosen by 'auto', the goals)
%     and <folder>/sheet.png (each scene, its truth, ours, the peer's).
% The coins sample's purity (COIN_PURITY, k = 8) goes into the report too.
1;  % a script file: the helpers below come first, so that they are defined when used

function picture = paint (labels)
% Regions in colours, each label given a fixed colour by its rank in size,
% so that the truth and a good result look alike.
  shape = size (labels);
  [~, ~, labels] = unique (labels(:));
  counts = accumarray (labels, 1);
  [~, order] = sort (counts, 'descend');
  rank = zeros (size (counts));
  rank(order) = 1:numel (counts);
  palette = [0.85 0.85 0.85; 0.9 0.3 0.25; 0.25 0.55 0.9; 0.95 0.75 0.2; 0.4 0.75 0.35; ...
             0.6 0.4 0.8; 0.3 0.8 0.8; 0.9 0.5 0.7; 0.5 0.5 0.5; 0.7 0.6 0.4; 0.2 0.3 0.5; ...
             0.8 0.9 0.5];
  palette = [palette; hsv(max (0, numel (counts) - rows (palette)))];
  picture = reshape (palette(rank(labels), :), [shape 3]);
end

function table = read_peer (file)
% The peer's csv: scene, noise, ari, sigma, beta, seconds, tuning_seconds.
  text = fileread (file);
  lines = strsplit (strtrim (text), "\n");
  fields = cellfun (@(l) strsplit (strtrim (l), ','), lines(2:end), 'UniformOutput', false);
  table.scene = cellfun (@(f) f{1}, fields, 'UniformOutput', false);
  number = @(c) cellfun (@(f) str2double (f{c}), fields);
  table.noise = number (2);
  table.ari = number (3);
  table.sigma = number (4);
  table.beta = number (5);
  table.seconds = number (6);
  table.tuning = number (7);
  table.late = number (8);
end

args = argv ();
addpath (args{1});
here = fileparts (mfilename ('fullpath'));
addpath (here);
addpath (fullfile (here, '..', '..', 'examples'));
folder = args{2};
if exist (folder, 'dir') != 7
  mkdir (folder);
end
noises = [0.02 0.06 0.10];

if strcmp (args{3}, 'ours')
  scenes = struct ('name', {}, 'image', {}, 'truth', {}, 'k', {}, 'noise', {});
  for noise = noises
    made = quality_scenes (noise);
    [made.noise] = deal (noise);
    scenes = [scenes, made];
  end
  save ('-v7', fullfile (folder, 'scenes.mat'), 'scenes');
  ours = struct ('ari', {}, 'seconds', {}, 'labels', {}, 'autoK', {}, 'autoAri', {}, ...
                 'multiscaleAri', {}, 'refineAri', {});
  for s = 1:numel (scenes)
    scene = scenes(s);
    t0 = tic;
    labels = segment_image (scene.image, 'k', scene.k);
    seconds = toc (t0);
    [autoLabels, autoK] = segment_image (scene.image, 'k', 'auto');
    two = segment_multiscale (scene.image, 'k', scene.k);
    evalc ('refined = segment_image (scene.image, ''k'', scene.k, ''refine'', true);');
    ours(s) = struct ('ari', adjusted_rand (labels, scene.truth), 'seconds', seconds, ...
                      'labels', labels, 'autoK', autoK, ...
                      'autoAri', adjusted_rand (autoLabels, scene.truth), ...
                      'multiscaleAri', adjusted_rand (two, scene.truth), ...
                      'refineAri', adjusted_rand (refined, scene.truth));
    printf ('ours %s %.2f: ARI %.3f (%.2f s), auto k %d of %d, two scales %.3f, refined %.3f\n', ...
            scene.name, scene.noise, ours(s).ari, seconds, autoK, scene.k, ...
            ours(s).multiscaleAri, ours(s).refineAri);
  end
  coins = imread (fullfile (here, '..', '..', 'examples', 'coins.png'));
  t0 = tic;
  coinLabels = segment_image (coins, 'k', 8);
  coinSeconds = toc (t0);
  purity = coin_purity (double (coins) / 255, coinLabels);
  printf ('coins, k = 8: purity %.4f (%.2f s)\n', purity, coinSeconds);
  save ('-v7', fullfile (folder, 'ours.mat'), 'ours', 'purity', 'coinSeconds');
  exit (0);
end

% the report
load (fullfile (folder, 'scenes.mat'));
load (fullfile (folder, 'ours.mat'));
peer = read_peer (fullfile (folder, 'peer.csv'));
report = fopen (fullfile (folder, 'report.md'), 'w');
fprintf (report, '# Segmentation quality on the development scenes\n\n');
fprintf (report, ['Adjusted Rand index against the truth (1: the same partition). Ours: ' ...
                  '`segment_image` with its defaults and the true k; the peer: scikit-learn''s ' ...
                  '`spectral_clustering` on its image recipe, the best of smoothing sigma in ' ...
                  '{0, 1, 2} and beta in {5, 10, 20} for each scene (chosen on the truth). ' ...
                  '''auto'': `''k'', ''auto''`, the k it chose and its index; two scales: ' ...
                  '`segment_multiscale`; refined: `''refine'', true`. Times per scene: ours with ' ...
                  'the defaults, the peer''s best setting. A peer setting that ran past 240 s (ARPACK on ' ...
                  'a graph of nearly disconnected parts) is left out; the last column counts ' ...
                  'them.\n\n']);
fprintf (report, '| scene | noise | ours | peer | peer sigma, beta | auto k (true) | auto | two scales | refined | our time | peer time | peer settings out of time |\n');
fprintf (report, '| --- | ---: | ---: | ---: | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n');
goals = struct ('mid', true, 'high', true, 'peer', true, 'others', true);
autoRight = 0;
autoCount = 0;
for s = 1:numel (scenes)
  scene = scenes(s);
  row = find (strcmp (peer.scene, scene.name) & abs (peer.noise - scene.noise) < 1e-9);
  o = ours(s);
  fprintf (report, '| %s | %.2f | %.3f | %.3f | %g, %g | %d (%d) | %.3f | %.3f | %.3f | %.2f s | %.2f s | %d |\n', ...
           scene.name, scene.noise, o.ari, peer.ari(row), peer.sigma(row), peer.beta(row), ...
           o.autoK, scene.k, o.autoAri, o.multiscaleAri, o.refineAri, o.seconds, ...
           peer.seconds(row), peer.late(row));
  worst = min ([o.ari, o.multiscaleAri, o.refineAri]);
  if abs (scene.noise - 0.06) < 1e-9
    goals.mid = goals.mid && o.ari >= 0.9;
    goals.peer = goals.peer && o.ari >= peer.ari(row) - 0.02;
    goals.others = goals.others && worst >= 0.9;
    autoRight += o.autoK == scene.k;
    autoCount += 1;
  elseif abs (scene.noise - 0.10) < 1e-9
    goals.high = goals.high && o.ari >= 0.8;
    goals.others = goals.others && worst >= 0.8;
  end
end
met = {'missed', 'met'};
fprintf (report, '\nGoals:\n\n');
fprintf (report, '- noise 0.06, every scene at least 0.9: %s\n', met{goals.mid + 1});
fprintf (report, '- noise 0.06, every scene at least the tuned peer''s index minus 0.02: %s\n', ...
         met{goals.peer + 1});
fprintf (report, '- noise 0.10, every scene at least 0.8: %s\n', met{goals.high + 1});
fprintf (report, '- the same for two scales and for the refinement: %s\n', met{goals.others + 1});
fprintf (report, '- ''auto'' picks the true k on %d of %d mid-noise scenes (goal: 80%%): %s\n', ...
         autoRight, autoCount, met{(autoRight >= 0.8 * autoCount) + 1});
fprintf (report, ['- coins sample, k = 8: %.4f of the pixels lie in the majority class (coin ' ...
                  'or background) of their region (goal: 0.97): %s; %.2f s\n'], purity, ...
         met{(purity >= 0.97) + 1}, coinSeconds);
fclose (report);
printf ('%s', fileread (fullfile (folder, 'report.md')));

% the sheet: a row per scene and noise level: the image, its truth, ours, the peer's
rowsOfSheet = {};
for s = 1:numel (scenes)
  scene = scenes(s);
  image = scene.image;
  if size (image, 3) == 1
    image = repmat (image, [1 1 3]);
  end
  peerLabels = load (fullfile (folder, sprintf ('peer_%s_%.2f.txt', scene.name, scene.noise)));
  gap = ones (size (image, 1), 4, 3);
  % no space before a call's parenthesis inside brackets, where it would part two elements
  rowsOfSheet{end + 1} = [image, gap, paint(scene.truth), gap, paint(ours(s).labels), gap, ...
                          paint(peerLabels)];
  rowsOfSheet{end + 1} = ones (4, size (rowsOfSheet{end}, 2), 3);
end
sheet = cat (1, rowsOfSheet{:});
sheet = sheet(ceil ((1:2 * rows (sheet)) / 2), ceil ((1:2 * columns (sheet)) / 2), :);
imwrite (uint8 (round (255 * sheet)), fullfile (folder, 'sheet.png'));
printf ('sheet: %s\n', fullfile (folder, 'sheet.png'));

