function bench_scaling (sizes)
% segment_image with its defaults, k = 8, on the sample scaled (by linear
% interpolation) to 0.5, 2, 4.5 and 12 megapixels: the time and the peak
% memory of every stage (its verbose lines) and of the whole. Writes
% scaling.md and scaling.png (time and memory against pixels, log axes)
% beside the benchmark records, with the goals (time and memory per
% megapixel growing at most 1.3 x from the smallest image to the largest;
% 1.86 MP in 15 s and 2.5 GB, 12 MP in 90 s and 12 GB), and report rows of
% the times: per megapixel against the smallest image's, and the goals. A
% size the memory guard refuses (segment_image:memory) is reported so.
% Never fails on a time. BENCH_SCALING (SIZES) takes other sizes, in
% megapixels.
  here = fileparts (mfilename ('fullpath'));
  root = fullfile (here, '..', '..');
  examples = fullfile (root, 'examples');
  addpath (examples);
  unpath = onCleanup (@() rmpath (examples));
  coins = double (imread (fullfile (examples, 'coins.png'))) / 255;
  segment_image (coins(1:64, 1:64), 'k', 4);
  if nargin < 1
    sizes = [0.5 1.86 2 4.5 12];
  end
  runs = struct ('megapixels', {}, 'rows', {}, 'columns', {}, 'stages', {}, 'seconds', {}, ...
                 'peak', {}, 'refused', {});
  for mp = sizes
    factor = sqrt (mp * 1e6 / numel (coins));
    image = scaled (coins, factor);
    run = struct ('megapixels', numel (image) / 1e6, 'rows', rows (image), ...
                  'columns', columns (image), 'stages', {{}}, 'seconds', NaN, 'peak', NaN, ...
                  'refused', '');
    try
      t0 = tic;
      text = evalc ('segment_image (image, ''k'', 8, ''verbose'', true);');
      run.seconds = toc (t0);
      printf ('segment_image, %d x %d (%.2f MP), k = 8:\n%s', run.rows, run.columns, ...
              run.megapixels, text);
      run.stages = stage_figures (text);
      run.peak = max (cellfun (@(s) s{3}, run.stages));
    catch err
      run.refused = err.message;
      printf ('segment_image, %d x %d (%.2f MP): %s\n', run.rows, run.columns, ...
              run.megapixels, err.message);
    end
    runs(end + 1) = run;
    clear image;
  end
  write_scaling (runs);
  done = runs(isfinite ([runs.seconds]));
  if isempty (done)
    return;
  end
  first = done(1);
  for r = done(2:end)
    report_row (sprintf ('segment_image, %.2f MP: time per megapixel', r.megapixels), ...
                r.seconds / r.megapixels, sprintf ('at %.2f MP', first.megapixels), ...
                first.seconds / first.megapixels, 1 / 1.3);
  end
  goals = [1.86 15 2.5; 12 90 12];
  for g = 1:rows (goals)
    r = runs(abs ([runs.megapixels] - goals(g, 1)) < 0.05 * goals(g, 1));
    if isempty (r) || ! isfinite (r(1).seconds)
      continue;
    end
    report_row (sprintf ('segment_image, %.2f MP, k = 8: in all', r(1).megapixels), ...
                r(1).seconds, 'the goal', goals(g, 2), 1);
  end
end

function stages = stage_figures (text)
% {what, seconds, GB} of every stage line of the verbose output.
  found = regexp (text, '(?m)^  (.*?)\s+([\d.]+) s\s+([\d.]+) GB peak$', 'tokens');
  stages = cellfun (@(t) {strtrim(t{1}), str2double(t{2}), str2double(t{3})}, found, ...
                    'UniformOutput', false);
end

function write_scaling (runs)
% scaling.md, a table of every run's stages, and scaling.png.
  records = getenv ('PIXGRAPH_BENCH_RECORDS');
  if isempty (records)
    return;
  end
  folder = fileparts (records);
  fid = fopen (fullfile (folder, 'scaling.md'), 'w');
  fprintf (fid, '| image | megapixels | stage | time | peak memory |\n');
  fprintf (fid, '| --- | ---: | --- | ---: | ---: |\n');
  for r = runs
    name = sprintf ('%d x %d', r.rows, r.columns);
    if ! isempty (r.refused)
      fprintf (fid, '| %s | %.2f | refused: %s | | |\n', name, r.megapixels, r.refused);
      continue;
    end
    for s = 1:numel (r.stages)
      fprintf (fid, '| %s | %.2f | %s | %.2f s | %.2f GB |\n', name, r.megapixels, ...
               r.stages{s}{1}, r.stages{s}{2}, r.stages{s}{3});
    end
    fprintf (fid, '| %s | %.2f | **in all** | **%.1f s** | **%.2f GB** |\n', name, ...
             r.megapixels, r.seconds, r.peak);
  end
  done = runs(isfinite ([runs.seconds]));
  met = {'missed', 'met'};
  if numel (done) >= 2
    a = done(1);
    b = done(end);
    fprintf (fid, ['\nFrom %.2f to %.2f MP, time per megapixel grew %.2f x and peak memory per ' ...
                   'megapixel %.2f x (goal: at most 1.3 x): %s, %s.\n'], a.megapixels, ...
             b.megapixels, (b.seconds / b.megapixels) / (a.seconds / a.megapixels), ...
             (b.peak / b.megapixels) / (a.peak / a.megapixels), ...
             met{1 + ((b.seconds / b.megapixels) <= 1.3 * (a.seconds / a.megapixels))}, ...
             met{1 + ((b.peak / b.megapixels) <= 1.3 * (a.peak / a.megapixels))});
  end
  goals = [1.86 15 2.5; 12 90 12];
  for g = 1:rows (goals)
    r = runs(abs ([runs.megapixels] - goals(g, 1)) < 0.05 * goals(g, 1));
    if isempty (r)
      continue;
    elseif ! isfinite (r(1).seconds)
      fprintf (fid, '\n%.2f MP (goal %g s, %g GB): refused.\n', goals(g, 1), goals(g, 2), ...
               goals(g, 3));
    else
      fprintf (fid, '\n%.2f MP: %.1f s and %.2f GB (goal %g s and %g GB): %s, %s.\n', ...
               r(1).megapixels, r(1).seconds, r(1).peak, goals(g, 2), goals(g, 3), ...
               met{1 + (r(1).seconds <= goals(g, 2))}, met{1 + (r(1).peak <= goals(g, 3))});
    end
  end
  fclose (fid);
  if numel (done) < 2 || isempty (file_in_path (getenv ('PATH'), 'gnuplot'))
    return;
  end
  warning ('off', 'Octave:gnuplot-graphics');
  graphics_toolkit ('gnuplot');
  fig = figure ('visible', 'off', 'position', [0 0 900 420]);
  pixels = [done.megapixels];
  % axes placed by hand: gnuplot's own layout cuts the titles and labels off
  axes ('position', [0.09 0.18 0.38 0.70]);
  loglog (pixels, [done.seconds], 'o-', 'linewidth', 2);
  hold on;
  loglog (pixels, done(1).seconds * pixels / pixels(1), 'k--');
  xlabel ('megapixels');
  ylabel ('seconds');
  title ('time (dashed: in proportion to the pixels)');
  ylim (decades ([done.seconds]));
  grid on;
  axes ('position', [0.59 0.18 0.38 0.70]);
  loglog (pixels, [done.peak], 'o-', 'linewidth', 2, 'color', [0.85 0.4 0.1]);
  hold on;
  loglog (pixels, done(1).peak * pixels / pixels(1), 'k--');
  xlabel ('megapixels');
  ylabel ('GB');
  title ('peak memory');
  ylim (decades ([done.peak]));
  grid on;
  print (fig, fullfile (folder, 'scaling.png'), '-dpng', '-S900,420');
end

function limits = decades (values)
% Axis limits at whole decades with room around VALUES, so that no point
% lies on the frame.
  limits = 10 .^ [floor(log10(min (values) / 1.25)), ceil(log10(max (values) * 1.25))];
end

function big = scaled (image, factor)
% IMAGE interpolated by FACTOR along both sides (core functions only).
  [nr, nc] = size (image);
  [x, y] = meshgrid (linspace (1, nc, round (nc * factor)), linspace (1, nr, round (nr * factor)));
  big = interp2 (image, x, y, 'linear');
end
