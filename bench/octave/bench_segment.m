function bench_segment ()
% The segmentation example on the sample image (k = 8) with the plug-ins on
% one thread and on every core, in one run (OMP_NUM_THREADS is read at every
% call): the time of every stage and end to end, and the ratio. The labels
% must be the same. Never fails on a time.
  old = getenv ('OMP_NUM_THREADS');
  restore = onCleanup (@() setenv ('OMP_NUM_THREADS', old));
  here = fileparts (mfilename ('fullpath'));
  examples = fullfile (here, '..', '..', 'examples');
  addpath (examples);
  unpath = onCleanup (@() rmpath (examples));
  image = imread (fullfile (examples, 'coins.png'));
  cores = nproc ();
  counts = [1 cores];
  seconds = zeros (1, 2);
  labels = cell (1, 2);
  segment_image (image, 'k', 8);  % the first call loads every plug-in
  for c = 1:2
    setenv ('OMP_NUM_THREADS', sprintf ('%d', counts(c)));
    t0 = tic;
    text = evalc ('labels{c} = segment_image (image, ''k'', 8, ''verbose'', true);');
    seconds(c) = toc (t0);
    printf ('segment_image on %d x %d, k = 8, %d thread(s):\n%s', rows (image), ...
            columns (image), counts(c), text);
  end
  if ! isequal (labels{1}, labels{2})
    printf ('segment_image: the labels differ between 1 and %d threads\n', cores);
  end
  printf ('segment_image: 1 thread %.2f s, %d threads %.2f s: ratio %.2f (target >= 2)\n', ...
          seconds(1), cores, seconds(2), seconds(1) / seconds(2));
  report_row (sprintf ('segment_image, 303 x 384 sample, k = 8, on %d threads', cores), ...
              seconds(2), 'one thread', seconds(1), 2);
end
