function bench_segment ()
% The segmentation example on the sample image (k = 8): the eigenvector
% stage and the whole segmentation with the block eigensolver beside EIGS,
% in one run; the same on the plug-ins' and OpenBLAS's one thread (a child
% Octave started with OMP_NUM_THREADS=1, since OpenBLAS reads its count
% when it loads); the eigenvector stage on the sample scaled up 4 x (1.86
% megapixels); and how far the labels of the two solvers agree (adjusted
% Rand index) on the sample and on the development scenes, with the
% residuals of both. Never fails on a time.
  here = fileparts (mfilename ('fullpath'));
  root = fullfile (here, '..', '..');
  examples = fullfile (root, 'examples');
  quality = fullfile (root, 'tests', 'quality');
  addpath (examples, quality);
  unpath = onCleanup (@() rmpath (examples, quality));
  coins = imread (fullfile (examples, 'coins.png'));
  segment_image (coins(1:64, 1:64), 'k', 4);   % the first call loads every plug-in

  % the sample, both solvers, every core
  for solver = {'block', 'eigs'}
    [stages.(solver{1}), labels.(solver{1})] = timed (coins, 'solver', solver{1});
    printf ('segment_image on the sample, k = 8, %s:\n%s', solver{1}, stages.(solver{1}).text);
  end
  block = stages.block;
  report_row ('segment_image, 303 x 384 sample, k = 8: eigenvectors', block.eigen, ...
              'the goal', 0.8, 1);
  report_row ('segment_image, 303 x 384 sample, k = 8: eigenvectors', block.eigen, ...
              'EIGS, the same tolerance of labels', stages.eigs.eigen);
  report_row ('segment_image, 303 x 384 sample, k = 8: in all', block.total, 'the goal', 1.5, 1);
  report_row ('segment_image, 303 x 384 sample, k = 8: in all', block.total, ...
              'the same with EIGS', stages.eigs.total);
  printf ('sample: labels of block and eigs agree by %.4f; residuals %.2g and %.2g\n', ...
          adjusted_rand (labels.block, labels.eigs), block.residual, stages.eigs.residual);

  % one thread: a child process, with its own environment
  one = one_thread (root, fullfile (examples, 'coins.png'));
  if isfinite (one)
    report_row ('segment_image, 303 x 384 sample, k = 8, one thread: in all', one, ...
                'the goal', 3.5, 1);
    report_row ('segment_image, 303 x 384 sample, k = 8, on every core', block.total, ...
                'one thread', one);
  end

  % 1.86 megapixels
  big = scaled (double (coins) / 255, 4);
  large = timed (big);
  printf ('segment_image on the sample scaled 4 x (%d x %d), k = 8:\n%s', rows (big), ...
          columns (big), large.text);
  report_row ('segment_image, sample scaled 4 x (1.86 MP), k = 8: eigenvectors', large.eigen, ...
              'the goal', 8, 1);

  % the labels of the two solvers on the development scenes
  scenes = quality_scenes (0.06);
  for s = 1:numel (scenes)
    [a, la] = timed (scenes(s).image, 'k', scenes(s).k);
    [b, lb] = timed (scenes(s).image, 'k', scenes(s).k, 'solver', 'eigs');
    printf ('%-9s labels of block and eigs agree by %.4f; residuals %.2g and %.2g\n', ...
            scenes(s).name, adjusted_rand (la, lb), a.residual, b.residual);
  end
end

function [stage, labels] = timed (image, varargin)
% segment_image with k = 8 unless given, verbose, and the figures of its
% lines: the eigenvector stage, the whole, the largest residual.
  args = [{'k', 8}, varargin, {'verbose', true}];
  t0 = tic;
  text = evalc ('labels = segment_image (image, args{:});');
  stage.total = toc (t0);
  stage.text = text;
  line = regexp (text, '[^\n]*leading eigenvectors[^\n]*', 'match', 'once');
  stage.eigen = str2double (regexp (line, '([\d.]+) s', 'tokens', 'once'){1});
  stage.residual = str2double (regexp (line, 'residual ([\d.e+-]+)', 'tokens', 'once'){1});
end

function seconds = one_thread (root, file)
% The whole segmentation of FILE in a child Octave on one thread (plug-ins
% and OpenBLAS), started without a shell; NaN when it fails.
  old = {getenv('OMP_NUM_THREADS'), getenv('OPENBLAS_NUM_THREADS')};
  setenv ('OMP_NUM_THREADS', '1');
  setenv ('OPENBLAS_NUM_THREADS', '1');
  restore = onCleanup (@() restore_threads (old));
  code = sprintf (['addpath (''%s'', ''%s''); img = imread (''%s''); ' ...
                   'segment_image (img(1:64, 1:64), ''k'', 4); t0 = tic; ' ...
                   'segment_image (img, ''k'', 8); printf (''seconds %%.6f\\n'', toc (t0));'], ...
                  quoted (path_of ('lower_sym_product')), quoted (fullfile (root, 'examples')), ...
                  quoted (file));
  [~, out, pid] = popen2 (fullfile (OCTAVE_HOME (), 'bin', 'octave-cli'), ...
                          {'--no-gui', '--norc', '--no-history', '--quiet', '--eval', code});
  % the pipe does not block: an empty read is no end until the child has
  % ended and what it left has been read
  text = '';
  ended = false;
  while true
    line = fgetl (out);
    if ischar (line)
      text = [text line "\n"];
    elseif ended
      break;
    else
      ended = waitpid (pid, WNOHANG) == pid;
      pause (0.1);
      fclear (out);
    end
  end
  fclose (out);
  found = regexp (text, 'seconds ([\d.]+)', 'tokens', 'once');
  seconds = NaN;
  if ! isempty (found)
    seconds = str2double (found{1});
    printf ('segment_image on the sample, k = 8, one thread: %.2f s\n', seconds);
  else
    printf ('segment_image on one thread did not run:\n%s', text);
  end
end

function restore_threads (old)
  names = {'OMP_NUM_THREADS', 'OPENBLAS_NUM_THREADS'};
  for v = 1:2
    if isempty (old{v})
      unsetenv (names{v});
    else
      setenv (names{v}, old{v});
    end
  end
end

function text = quoted (text)
% TEXT within single quotes of Octave code.
  text = strrep (text, '''', '''''');
end

function folder = path_of (name)
  folder = fileparts (which (name));
end

function big = scaled (image, factor)
% IMAGE interpolated up by FACTOR along both sides (core functions only).
  [nr, nc] = size (image);
  [x, y] = meshgrid (linspace (1, nc, round (nc * factor)), linspace (1, nr, round (nr * factor)));
  big = interp2 (image, x, y, 'linear');
end
