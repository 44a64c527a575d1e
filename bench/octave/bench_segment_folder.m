function bench_segment_folder ()
% segment_folder on a folder of 32 development scenes (90 x 120, seven
% kinds at five noise levels, k = 4) with 1, 3, 5 and every core's worth of
% workers: images per minute, wall time from the call to its return, the
% start of the worker processes included. Each count runs twice, into fresh
% output folders, and the faster run counts. The labels must be the same
% for every count. Never fails on a time.
  here = fileparts (mfilename ('fullpath'));
  root = fullfile (here, '..', '..');
  addpath (fullfile (root, 'examples'));
  addpath (fullfile (root, 'tests', 'quality'));
  unpath = onCleanup (@() rmpath (fullfile (root, 'examples'), fullfile (root, 'tests', 'quality')));
  folder = tempname ();
  mkdir (folder);
  cleanup = onCleanup (@() remove_tree (folder));
  input = fullfile (folder, 'scenes');
  write_scenes (input, 32, [90 120]);
  cores = nproc ();
  counts = unique ([1 3 5 cores]);
  seconds = zeros (2, numel (counts));
  reference = {};
  for c = 1:numel (counts)
    for run = 1:2
      output = fullfile (folder, sprintf ('out_%d_%d', counts(c), run));
      t0 = tic;
      summary = segment_folder (input, output, 'k', 4, 'workers', counts(c), 'verbose', false);
      seconds(run, c) = toc (t0);
      labels = cellfun (@(f) imread (fullfile (output, [f(1:end - 4) '_labels.png'])), ...
                        {summary.file}, 'UniformOutput', false);
      if (isempty (reference))
        reference = labels;
      elseif (! isequal (labels, reference))
        printf ('segment_folder: the labels of %d workers differ from one worker''s\n', counts(c));
      end
      if (! all (strcmp ({summary.status}, 'segmented')))
        printf ('segment_folder: %d of 32 images not segmented with %d workers\n', ...
                sum (! strcmp ({summary.status}, 'segmented')), counts(c));
      end
    end
  end
  best = min (seconds, [], 1);
  printf ('segment_folder, 32 scenes of 90 x 120, k = 4, on %d cores (two runs each):\n', cores);
  for c = 1:numel (counts)
    printf ('  %2d workers of %2d threads: %6.2f s and %6.2f s, %5.1f images per minute, %.2f times one worker\n', ...
            counts(c), max (1, floor (cores / counts(c))), seconds(1, c), seconds(2, c), ...
            32 / best(c) * 60, best(1) / best(c));
    if (counts(c) > 1)
      report_row (sprintf ('segment_folder, 32 scenes of 90 x 120, %d workers', counts(c)), ...
                  best(c), 'one worker, the plug-ins on every core', best(1));
    end
  end
end

function remove_tree (d)
  confirm_recursive_rmdir (false, 'local');
  rmdir (d, 's');
end
