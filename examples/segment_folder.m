function summary = segment_folder(input, outputFolder, varargin)
%SEGMENT_FOLDER  Segment every image of a folder, resumably, on several cores or machines.
%   SUMMARY = SEGMENT_FOLDER(INPUTFOLDER, OUTPUTFOLDER) segments every image
%   file of INPUTFOLDER (extensions png, jpg, jpeg, tif, tiff and bmp, in any
%   case, in the order of their names; names that begin with a dot are not
%   taken) with SEGMENT_IMAGE, and writes for each image <name>.<ext> the
%   label image <name>_labels.png into OUTPUTFOLDER, which is made if it is
%   missing: 16-bit grey levels holding the region number, 1 to k, of every
%   pixel. INPUTFOLDER may also be a cell array of file names, taken in the
%   order given.
%
%   SUMMARY = SEGMENT_FOLDER(..., NAME, VALUE, ...) sets options. These are
%   SEGMENT_FOLDER's own:
%     'pictures'   true to write <name>_segments.png as well: the picture
%                  that SEGMENT_IMAGE's 'output' option draws (default false)
%     'overwrite'  true to segment again the images whose outputs exist
%                  (default false: they are skipped)
%     'workers'    how many images are segmented at once, each in a process
%                  of its own (default: a third of the cores, at least 1;
%                  each holds one image's graph, some 4 KB a pixel, so more
%                  suit small images and fewer large ones)
%     'shard'      [i n]: only the i-th of n interleaved shares of the file
%                  list (files i, i + n, i + 2n, ...), so that n independent
%                  runs, the tasks of a job array, cover the folder exactly
%                  once between them (default [1 1])
%     'verbose'    true to print one line per image segmented, with the
%                  count done and left and the time still needed, and a
%                  final line with the totals and the failures (default true)
%   Every other option is handed to SEGMENT_IMAGE for every image ('k',
%   'radius', ...). Its 'output' is set here, through 'pictures'; 'verbose'
%   is the progress of the folder, not SEGMENT_IMAGE's stage times.
%
%   SUMMARY is a column struct array, one element per image of the run in
%   list order, with the fields file (the name within INPUTFOLDER, or the
%   name as given in the cell array), k (the regions found; NaN unless the
%   image was segmented by this run), seconds, status ('segmented',
%   'skipped' or 'failed') and message (why an image failed). It is written
%   to OUTPUTFOLDER too, as segment_folder.csv, or with 'shard' [i n], n > 1,
%   as segment_folder_<i>_of_<n>.csv, so that the shares keep their own.
%
%   Resuming: every output is written under a temporary name, beginning with
%   a dot, and renamed when it is complete, so an interrupted run leaves no
%   half-written output; run again, it skips the images whose outputs exist
%   and removes the temporary files the interruption left. An image that
%   cannot be segmented (unreadable, too small, out of memory) is recorded
%   as failed and the run goes on; so is an image whose outputs would have
%   the names of an earlier one's (a.png and a.jpg). A bad option ends the
%   run at once, before any image.
%
%   Workers: Octave segments the images in worker processes with PARCELLFUN
%   of the octave-parallel package, MATLAB with PARFOR when the Parallel
%   Computing Toolbox is there; without them the images are segmented one
%   at a time, with a warning. The N workers share the cores (Octave:
%   NPROC, which honours OMP_NUM_THREADS; MATLAB: maxNumCompThreads): each
%   runs the plug-ins on floor(cores / N) threads. A worker process that
%   ends (killed, say, when the machine runs out of memory) fails the image
%   it held, and the others go on.
%
%   Across machines, run it once per share: see tools/cluster/ for a Slurm
%   job array and the README for MATLAB's batch and a loop over hosts.
%
%   Example:
%     addpath examples
%     summary = segment_folder('photos', 'photos_segmented', 'k', 6, 'pictures', true);
%     failed = summary(strcmp({summary.status}, 'failed'))
%
%   See also SEGMENT_IMAGE, PARCELLFUN, PARFOR.

who = 'segment_folder';
[own, forwarded] = split_options(who, varargin);
cores = host_cores();
rules = option_rules();
opts = parse_name_value(who, ...
    struct('pictures', false, 'overwrite', false, 'workers', max(1, round(cores / 3)), ...
           'shard', [1 1], 'verbose', true), ...
    struct('pictures', {rules.flag}, 'overwrite', {rules.flag}, 'workers', {rules.whole1}, ...
           'shard', {{@(v) isnumeric(v), 'two whole numbers [i n]'}}, 'verbose', {rules.flag}), ...
    own);
shard = opts.shard;
if numel(shard) ~= 2 || ~isreal(shard) || any(~isfinite(shard)) || any(shard ~= fix(shard)) || ...
    shard(1) < 1 || shard(1) > shard(2)
  error([who ':options'], ...
        'Option ''shard'' must be [i n], whole numbers with 1 <= i <= n; got %s.', ...
        mat2str(shard));
end
check_image_options(who, forwarded);
clock = tic;

[names, files, inputDir] = list_inputs(who, input);
outputDir = prepare_output(who, outputFolder, inputDir);
if ~isempty(inputDir) && strcmp(outputDir, inputDir)
  % the outputs of an earlier run are not images to segment
  own_output = ~cellfun('isempty', regexpi(names, '_(labels|segments)\.png$', 'once'));
  names = names(~own_output);
  files = files(~own_output);
end
if shard(2) > 1
  csvName = sprintf('segment_folder_%d_of_%d.csv', shard(1), shard(2));
else
  csvName = 'segment_folder.csv';
end

% The names of the outputs (from the base names as fileparts gives them, for
% all names at once), and the images whose names an earlier image of the
% full list already takes: decided before the shard, so every share agrees.
% Names are compared without regard to case, as some file systems do.
bases = regexprep(names, '^.*[/\\]|\.[^./\\]*$', '');
takenBy = zeros(size(names));
if ~isempty(names)
  [~, first, group] = unique(lower(bases), 'first');
  owner = first(group(:));
  clash = owner ~= (1:numel(names))';
  takenBy(clash) = owner(clash);
end
selected = shard(1):shard(2):numel(names);
labelNames = strcat(bases, '_labels.png');
pictureNames = strcat(bases, '_segments.png');

% What the output folder holds, looked up once for the whole share; the
% records and jobs made for all images at once, as a folder may hold
% thousands.
existing = file_names(outputDir);
collided = selected(takenBy(selected) > 0);
owned = selected(takenBy(selected) == 0);
remove_stale_temporaries(outputDir, existing, [labelNames(owned); pictureNames(owned); {csvName}]);
complete = ismember(labelNames, existing) & (~opts.pictures | ismember(pictureNames, existing));
skipped = owned(complete(owned) & ~opts.overwrite);
todo = owned(~ismember(owned, skipped));
messages = strcat({'its outputs would have the names of those of '}, names(takenBy(collided)), ...
                  {': rename one of them'});
records = join_records(make_records(collided, names(collided), 'failed', messages), ...
                       make_records(skipped, names(skipped), 'skipped', {''}));
pictures = repmat({''}, size(todo));
if opts.pictures
  pictures = strcat([outputDir filesep], pictureNames(todo));
end
jobs = struct('index', num2cell(todo(:)), 'name', names(todo), 'file', files(todo), ...
              'labels', strcat([outputDir filesep], labelNames(todo)), 'picture', pictures(:), ...
              'options', {forwarded}, 'threads', 0);

if isempty(selected)
  if isempty(names)
    warning([who ':empty'], 'segment_folder: no image files in %s.', describe_input(input));
  else
    warning([who ':empty'], 'segment_folder: shard %d of %d holds none of the %d images.', ...
            shard(1), shard(2), numel(names));
  end
end

workers = min(opts.workers, numel(jobs));
if workers > 1 && ~start_workers(workers)
  workers = 1;
end
if workers > 1
  [jobs.threads] = deal(max(1, floor(cores / workers)));
end
if opts.verbose && ~isempty(selected)
  announce(numel(names), numel(selected), shard, numel(skipped), ...
           numel(jobs), workers, cores);
end
folder_progress('start', numel(jobs), opts.verbose);
if workers <= 1
  for j = 1:numel(jobs)
    folder_progress('add', segment_one(jobs(j)));
  end
elseif exist('OCTAVE_VERSION', 'builtin') ~= 0
  octave_workers(jobs, workers, @segment_one);
else
  matlab_workers(jobs, workers, @segment_one);
end
done = folder_progress('records');
records = join_records(records, done(:));
[~, order] = sort([records.index]);
summary = rmfield(records(order), 'index');
summary = summary(:);

write_summary_csv(fullfile(outputDir, csvName), summary);
if opts.verbose && ~isempty(selected)
  report_totals(summary, toc(clock));
end
end

function record = segment_one(job)
% One image: its outputs written under temporary names and renamed when
% complete, so that an output that exists is whole. Never throws, so that
% one image cannot end the run: a failure is its record. The workers call
% it through its handle, which is why it is a function of this file.
clock = tic;
record = make_records(job.index, {job.name}, 'failed', {''});
temporaries = {temporary_name(job.labels), ''};
if ~isempty(job.picture)
  temporaries{2} = temporary_name(job.picture);
end
% also on an interrupt; after the renames these names are free again
cleanup = onCleanup(@() remove_files(temporaries));
try
  if job.threads > 0
    set_threads(job.threads);
  end
  options = job.options;
  if ~isempty(job.picture)
    options = [options, {'output', temporaries{2}}];
  end
  [labels, k] = segment_image(job.file, options{:});
  if max(labels(:)) > 65535
    error('segment_folder:labels', '%d regions do not fit a 16-bit label image.', max(labels(:)));
  end
  imwrite(uint16(labels), temporaries{1});
  if ~isempty(job.picture)
    replace_file(temporaries{2}, job.picture);
  end
  replace_file(temporaries{1}, job.labels);
  record.k = k;
  record.status = 'segmented';
catch err
  record.message = err.message;
end
record.seconds = toc(clock);
end

function [own, forwarded] = split_options(who, args)
% The options of segment_folder itself, and those it hands on to
% segment_image, which knows its own.
if mod(numel(args), 2) ~= 0
  error([who ':options'], 'Options come in name, value pairs.');
end
ownNames = {'pictures', 'overwrite', 'workers', 'shard', 'verbose'};
mine = false(size(args));
for a = 1:2:numel(args)
  if ~ischar(args{a})
    error([who ':options'], 'Option names must be text; argument %d is not.', a + 2);
  end
  if strcmpi(args{a}, 'output')
    error([who ':options'], ['Option ''output'' is set by segment_folder for every image: ' ...
          'ask for the pictures with ''pictures'', true.']);
  end
  mine(a:a + 1) = any(strcmpi(args{a}, ownNames));
end
own = args(mine);
forwarded = args(~mine);
end

function check_image_options(who, options)
% segment_image alone knows its options: asked once, on a small image, a bad
% one ends the run here rather than failing every image in turn. So do
% plug-ins missing from the path. Other complaints (k above the pixels of
% this image) belong to the images themselves.
probe = kron([0.2 0.8; 0.6 0.4], ones(12));
try
  segment_image(probe, options{:});
catch err
  if any(strcmp(err.identifier, {'segment_image:options', 'segment_image:plugins'}))
    error([who err.identifier(find(err.identifier == ':', 1):end)], '%s', err.message);
  end
end
end

function [names, files, folder] = list_inputs(who, input)
% The images of the run: display names, the files to read (absolute, so
% that no search path is consulted) and the folder they come from ('' for a
% list of files).
folder = '';
if iscell(input)
  if ~all(cellfun(@(f) ischar(f) && size(f, 1) <= 1 && ~isempty(f), input(:)))
    error([who ':input'], 'A list of images must be a cell array of file names.');
  end
  names = input(:);
  files = cellfun(@absolute_path, names, 'UniformOutput', false);
  return;
end
if ~ischar(input) || size(input, 1) ~= 1
  error([who ':input'], 'The input must be the name of a folder or a cell array of file names.');
end
folder = absolute_path(input);
if exist(folder, 'dir') ~= 7
  if exist(folder, 'file')
    error([who ':input'], 'The input ''%s'' is a file, not a folder.', input);
  end
  error([who ':input'], 'The input folder ''%s'' does not exist.', input);
end
names = file_names(folder);
keep = cellfun('isempty', regexp(names, '^\.', 'once')) & ...
       ~cellfun('isempty', regexpi(names, '\.(png|jpe?g|tiff?|bmp)$', 'once'));
names = sort(names(keep));
files = strcat([folder filesep], names);
end

function folder = prepare_output(who, outputFolder, inputDir)
% The output folder, made if missing, and known to be writable before any
% image is segmented.
if ~ischar(outputFolder) || size(outputFolder, 1) ~= 1 || isempty(outputFolder)
  error([who ':output'], 'The output folder must be given as a folder name.');
end
folder = absolute_path(outputFolder);
if exist(folder, 'file') && exist(folder, 'dir') ~= 7
  error([who ':output'], 'The output folder ''%s'' is a file, not a folder.', outputFolder);
end
if exist(folder, 'dir') ~= 7
  [made, message] = mkdir(folder);
  if ~made || exist(folder, 'dir') ~= 7
    error([who ':output'], 'The output folder ''%s'' cannot be made: %s', outputFolder, message);
  end
end
probe = temporary_name(fullfile(folder, 'segment_folder.probe'));
[fid, message] = fopen(probe, 'w');
if fid < 0
  error([who ':output'], 'The output folder ''%s'' cannot be written: %s', outputFolder, message);
end
fclose(fid);
% the probe seen from the input side: the same folder, however it is named
[~, name, extension] = fileparts(probe);
if ~isempty(inputDir) && exist(fullfile(inputDir, [name extension]), 'file')
  folder = inputDir;
end
remove_files({probe});
end

function remove_stale_temporaries(folder, existing, finals)
% The temporary files that an interrupted run left for these outputs: a
% dot, the output's name, the writer's process number. Only this share's
% outputs, whose writers are its own runs.
final = regexp(existing, '^\.(.+)\.\d+\.tmp\.[a-z]+$', 'tokens', 'once');
stale = ~cellfun('isempty', final);
final = cellfun(@(t) t{1}, final(stale), 'UniformOutput', false);
existing = existing(stale);
remove_files(strcat([folder filesep], existing(ismember(final, finals))));
end

function records = join_records(a, b)
% [a; b], which loses the fields when both are empty in Octave.
if isempty(a)
  records = b;
elseif isempty(b)
  records = a;
else
  records = [a; b];
end
end

function records = make_records(indices, names, status, messages)
% The records of images that are not segmented, a column.
records = struct('index', num2cell(indices(:)), 'file', names(:), 'k', NaN, 'seconds', 0, ...
                 'status', status, 'message', messages(:));
end

function cores = host_cores()
% The threads the plug-ins would use in this process: in MATLAB
% maxNumCompThreads, in Octave the CPUs it may use, or OMP_NUM_THREADS.
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  cores = nproc();
else
  cores = maxNumCompThreads();
end
end

function set_threads(threads)
% The plug-ins read OMP_NUM_THREADS (Octave) or maxNumCompThreads (MATLAB)
% at every call.
setenv('OMP_NUM_THREADS', sprintf('%d', threads));
if exist('OCTAVE_VERSION', 'builtin') == 0
  maxNumCompThreads(threads);
end
end

function ok = start_workers(workers)
% Whether the host can run workers; says why not when it cannot.
ok = false;
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  try
    pkg('load', 'parallel');
    ok = exist('parcellfun', 'file') ~= 0;
  catch
  end
  why = ['the octave-parallel package is not installed (tools/install_deps.sh installs ' ...
         'it)'];
else
  ok = exist('parfor', 'builtin') ~= 0 && exist('gcp', 'file') ~= 0 && ...
       license('test', 'Distrib_Computing_Toolbox');
  why = 'the Parallel Computing Toolbox is not available';
end
if ~ok
  warning('segment_folder:serial', 'segment_folder: %s, so %d workers become one.', why, workers);
end
end

function announce(total, selected, shard, skipped, todo, workers, cores)
if shard(2) > 1
  what = sprintf('%s (shard %d of %d of %d)', images(selected), shard(1), shard(2), total);
else
  what = images(total);
end
if todo == 0
  how = 'none to segment';
elseif workers > 1
  how = sprintf('%d to segment, %d workers of %d threads', todo, workers, ...
                max(1, floor(cores / workers)));
else
  how = sprintf('%d to segment, one at a time', todo);
end
fprintf('segment_folder: %s, %d with their outputs, %s\n', what, skipped, how);
end

function report_totals(summary, seconds)
status = {summary.status};
failed = find(strcmp(status, 'failed'));
fprintf('segment_folder: %s in %s: %d segmented, %d skipped, %d failed\n', ...
        images(numel(summary)), describe_duration(seconds), sum(strcmp(status, 'segmented')), ...
        sum(strcmp(status, 'skipped')), numel(failed));
for j = failed(:)'
  fprintf('  failed: %s: %s\n', summary(j).file, summary(j).message);
end
end

function text = images(count)
if count == 1
  text = '1 image';
else
  text = sprintf('%d images', count);
end
end

function text = describe_input(input)
if iscell(input)
  text = 'the list';
else
  text = input;
end
end
