function test_segment_folder ()
% segment_folder on a small folder of development scenes whose names hold
% spaces, quotes, $ and non-ASCII letters: its outputs are segment_image's,
% a second run skips what is done and clears what an interrupted one left,
% failures are recorded and the run goes on, the shares of a job array
% cover the folder once, the workers give the same outputs and share the
% cores, a worker process that ends fails its image alone, and bad input
% ends with clear errors before any image.
  here = fileparts (mfilename ('fullpath'));
  root = fullfile (here, '..', '..');
  addpath (fullfile (root, 'examples'));
  addpath (fullfile (root, 'tests', 'quality'));
  work = tempname ();
  mkdir (work);
  cleanup = onCleanup (@() remove_work (work));
  input = fullfile (work, 'in put $x é');
  [names, failing] = make_folder (input);
  reference = fullfile (work, 'reference');
  check_folder_run (input, reference, names, failing);
  check_resume (work, input, reference, names, failing);
  check_shards (work, input, reference, names, failing);
  check_lists (work, input);
  check_workers (work, input, reference, names, fullfile (here, 'fixtures', 'folder_double'));
  check_bad_input (work, input);
end

function [names, failing] = make_folder (folder)
% Seven scenes of 30 x 40 under awkward names and formats, a file that is
% no image, an image of one pixel, and what is not to be taken: a text
% file, a hidden image and a folder with an image's name.
  mkdir (folder);
  scenes = quality_scenes (0.05, [], [30 40]);
  images = {'disks bar.png', 'quote''s.png', 'dollar $HOME.png', "\xc3\xa9 \xc3\xb1 \xe6\x97\xa5.png", ...
            'double "q".tif', 'UPPER.PNG', 'bitmap.Bmp'};
  for s = 1:numel (images)
    imwrite (scenes(s).image, fullfile (folder, images{s}));
  end
  write_text (fullfile (folder, 'broken.png'), 'not an image');
  imwrite (uint8 (7), fullfile (folder, 'tiny.jpeg'));
  write_text (fullfile (folder, 'notes.txt'), 'not an image either');
  imwrite (scenes(1).image, fullfile (folder, '.hidden.png'));
  mkdir (fullfile (folder, 'sub.png'));
  failing = {'broken.png', 'tiny.jpeg'};
  names = sort ([images, failing])';
end

function check_folder_run (input, output, names, failing)
  text = evalc ('summary = segment_folder (input, output, ''k'', 3, ''pictures'', true, ''workers'', 1);');
  assert (isequal (size (summary), [numel(names) 1]));
  assert (isequal (fieldnames (summary), {'file'; 'k'; 'seconds'; 'status'; 'message'}));
  assert (isequal ({summary.file}', names), 'not the images of the folder in the order of their names');
  for j = 1:numel (summary)
    r = summary(j);
    if (any (strcmp (r.file, failing)))
      assert (strcmp (r.status, 'failed') && ! isempty (r.message) && isnan (r.k), r.file);
      continue;
    end
    assert (strcmp (r.status, 'segmented') && isempty (r.message) && r.k == 3, [r.file ': ' r.message]);
    file = fullfile (input, r.file);
    expected = segment_image (file, 'k', 3);
    labels_file = fullfile (output, [base_name(r.file) '_labels.png']);
    labels = imread (labels_file);
    info = imfinfo (labels_file);
    assert (isa (labels, 'uint16') && info.BitDepth == 16, [r.file ': not 16-bit']);
    assert (isequal (double (labels), expected), [r.file ': not the labels of segment_image']);
    picture = [tempname() '.png'];
    segment_image (file, 'k', 3, 'output', picture);
    same = isequal (imread (picture), imread (fullfile (output, [base_name(r.file) '_segments.png'])));
    delete (picture);
    assert (same, [r.file ': not the picture of segment_image']);
  end
  assert (isequal (sort (folder_names (output)), sort (output_names (names, failing, true))), ...
          'other files than the outputs and the summary in the output folder');
  check_csv (fullfile (output, 'segment_folder.csv'), summary);

  % one line per image, counting up, then the totals and a line per failure
  lines = strsplit (strtrim (text), "\n");
  assert (numel (lines) == 1 + numel (names) + 1 + numel (failing), text);
  assert (! isempty (regexp (lines{1}, '^segment_folder: 9 images, 0 with their outputs, 9 to segment', 'once')), lines{1});
  for j = 1:numel (names)
    parts = regexp (lines{1 + j}, ...
                    '^segment_folder: (\d+) of 9 done, (\d+) left, [^:]+ to go: (.*), (3 regions in|failed after) ', ...
                    'tokens', 'once');
    assert (numel (parts) == 4 && str2double (parts{1}) == j && str2double (parts{2}) == 9 - j, lines{1 + j});
    assert (strcmp (parts{3}, names{j}), lines{1 + j});
  end
  assert (! isempty (regexp (lines{end - 2}, '^segment_folder: 9 images in [^:]+: 7 segmented, 0 skipped, 2 failed$', 'once')), ...
          lines{end - 2});
  assert (strncmp (lines{end - 1}, '  failed: broken.png: ', 22) && strncmp (lines{end}, '  failed: tiny.jpeg: ', 21));
end

function check_resume (work, input, reference, names, failing)
% A second run on the same output: the images done are skipped, their files
% untouched; those that failed are tried again; a missing output and the
% temporary files of an interrupted writer are dealt with.
  output = fullfile (work, 'resumed');
  segment_folder (input, output, 'k', 3, 'pictures', true, 'workers', 1, 'verbose', false);
  before = file_bytes (output);
  text = evalc ('summary = segment_folder (input, output, ''k'', 3, ''pictures'', true, ''workers'', 1, ''verbose'', false);');
  assert (isempty (text), ['printed with verbose false: ' text]);
  done = ! ismember (names, failing);
  assert (all (strcmp ({summary(done).status}, 'skipped')) && all (isnan ([summary(done).k])));
  assert (all (strcmp ({summary(! done).status}, 'failed')));
  after = file_bytes (output);
  assert (isequal (sort (keys (after)), sort (keys (before))));
  for name = setdiff (keys (before), {'segment_folder.csv'})
    assert (isequal (before(name{1}), after(name{1})), [name{1} ' changed on a skip']);
  end

  % One image's label file gone, one image's picture gone, and what an
  % interrupted writer of each left: their temporary files. A hidden file
  % of the user's that looks alike stays.
  delete (fullfile (output, 'UPPER_labels.png'));
  delete (fullfile (output, 'bitmap_segments.png'));
  stale = {'.UPPER_labels.png.4242.tmp.png', '.bitmap_segments.png.17.tmp.png', ...
           '.disks bar_labels.png.99.tmp.png', '.segment_folder.csv.5.tmp.csv'};
  for f = 1:numel (stale)
    write_text (fullfile (output, stale{f}), 'half an image');
  end
  write_text (fullfile (output, '.UPPER_labels.png.mine.tmp.png'), 'the user''s');
  summary = segment_folder (input, output, 'k', 3, 'pictures', true, 'workers', 1, 'verbose', false);
  redone = ismember ({summary.file}, {'UPPER.PNG', 'bitmap.Bmp'});
  assert (all (strcmp ({summary(redone).status}, 'segmented')));
  assert (all (strcmp ({summary(! redone & done').status}, 'skipped')));
  listed = folder_names (output);
  assert (isequal (sort (listed), sort ([output_names(names, failing, true); ...
                                         {'.UPPER_labels.png.mine.tmp.png'}])), ...
          strjoin (listed', ', '));
  same_outputs (output, reference, output_names (names, failing, true));

  % 'overwrite' segments everything again
  summary = segment_folder (input, output, 'k', 3, 'pictures', true, 'workers', 1, ...
                            'overwrite', true, 'verbose', false);
  assert (all (strcmp ({summary(done).status}, 'segmented')));
  same_outputs (output, reference, output_names (names, failing, true));

  % without pictures first, then with: the pictures are missing, so the
  % images are segmented again
  output = fullfile (work, 'pictures later');
  segment_folder (input, output, 'k', 3, 'workers', 1, 'verbose', false);
  assert (isequal (sort (folder_names (output)), sort (output_names (names, failing, false))));
  summary = segment_folder (input, output, 'k', 3, 'pictures', true, 'workers', 1, 'verbose', false);
  assert (all (strcmp ({summary(done).status}, 'segmented')));
  same_outputs (output, reference, output_names (names, failing, true));
end

function check_shards (work, input, reference, names, failing)
% Three shares into one output folder: each takes every third file from its
% own, together they take every file once, and the outputs are those of one
% run; each writes its own summary.
  output = fullfile (work, 'shards');
  seen = {};
  for i = 1:3
    summary = segment_folder (input, output, 'k', 3, 'shard', [i 3], 'workers', 1, 'verbose', false);
    assert (isequal ({summary.file}', names(i:3:end)), sprintf ('shard %d of 3', i));
    check_csv (fullfile (output, sprintf ('segment_folder_%d_of_3.csv', i)), summary);
    seen = [seen; {summary.file}'];
  end
  assert (isequal (sort (seen), names), 'the shares do not cover the folder once');
  assert (! exist (fullfile (output, 'segment_folder.csv'), 'file'));
  same_outputs (output, reference, output_names (names, failing, false));
  % a share of more shares than files holds nothing, and says so
  lastwarn ('');
  summary = segment_folder (input, output, 'shard', [10 10], 'verbose', false);
  [~, id] = lastwarn ();
  assert (isempty (summary) && strcmp (id, 'segment_folder:empty'));
end

function check_lists (work, input)
% A cell array of files, in the order given: a relative name, a file that
% does not exist, and a file whose outputs would take an earlier one's names.
  other = fullfile (work, 'other');
  mkdir (other);
  copy_file (fullfile (input, 'bitmap.Bmp'), fullfile (other, 'upper.png'));
  here = pwd ();
  back = onCleanup (@() cd (here));
  cd (input);
  files = {fullfile(input, 'UPPER.PNG'), 'disks bar.png', fullfile(work, 'nowhere.png'), ...
           fullfile(other, 'upper.png')};
  output = fullfile (work, 'list');
  summary = segment_folder (files, output, 'k', 3, 'workers', 1, 'verbose', false);
  assert (isequal ({summary.file}, files));
  assert (isequal ({summary.status}, {'segmented', 'segmented', 'failed', 'failed'}));
  assert (! isempty (strfind (summary(4).message, 'UPPER.PNG')), summary(4).message);
  assert (isequal (sort (folder_names (output)), ...
                   sort ({'UPPER_labels.png'; 'disks bar_labels.png'; 'segment_folder.csv'})));

  % the input folder as the output: the outputs are not images of the next run
  same = fullfile (work, 'same');
  mkdir (same);
  copy_file (fullfile (input, 'UPPER.PNG'), fullfile (same, 'a.png'));
  copy_file (fullfile (input, 'disks bar.png'), fullfile (same, 'b.png'));
  segment_folder (same, same, 'k', 3, 'pictures', true, 'workers', 1, 'verbose', false);
  cd (same);
  summary = segment_folder ('.', fullfile ('..', 'same'), 'k', 3, 'pictures', true, ...
                            'workers', 1, 'verbose', false);
  assert (isequal ({summary.file}, {'a.png', 'b.png'}) && all (strcmp ({summary.status}, 'skipped')));

  % an empty folder: an empty summary, a warning and a summary file
  empty = fullfile (work, 'empty');
  mkdir (empty);
  lastwarn ('');
  summary = segment_folder (empty, fullfile (work, 'empty out'));
  [~, id] = lastwarn ();
  assert (strcmp (id, 'segment_folder:empty'));
  assert (isequal (size (summary), [0 1]) && isequal (fieldnames (summary), ...
                   {'file'; 'k'; 'seconds'; 'status'; 'message'}));
  check_csv (fullfile (work, 'empty out', 'segment_folder.csv'), summary);
end

function check_workers (work, input, reference, names, double_folder)
  old = {getenv('OMP_NUM_THREADS'), getenv('OPENBLAS_NUM_THREADS')};
  restore = onCleanup (@() restore_environment (old));
  setenv ('OPENBLAS_NUM_THREADS', '');
  unsetenv ('OPENBLAS_NUM_THREADS');
  setenv ('OMP_NUM_THREADS', '12');
  output = fullfile (work, 'workers');
  if (isempty (pkg ('list', 'parallel')))
    % without octave-parallel: one worker, and a warning that says so
    lastwarn ('');
    summary = segment_folder (input, output, 'k', 3, 'pictures', true, 'workers', 3, 'verbose', false);
    [~, id] = lastwarn ();
    assert (strcmp (id, 'segment_folder:serial'), 'no warning about the missing package');
    same_outputs (output, reference, output_names (names, {'broken.png', 'tiny.jpeg'}, true));
    return;
  end
  text = evalc ('summary = segment_folder (input, output, ''k'', 3, ''pictures'', true, ''workers'', 3);');
  assert (isequal ({summary.file}', names));
  assert (sum (strcmp ({summary.status}, 'segmented')) == 7 && sum (strcmp ({summary.status}, 'failed')) == 2);
  same_outputs (output, reference, output_names (names, {'broken.png', 'tiny.jpeg'}, true));
  lines = strsplit (strtrim (text), "\n");
  assert (! isempty (strfind (lines{1}, '9 to segment, 3 workers of 4 threads')), lines{1});
  counted = regexp (text, '(?m)^segment_folder: (\d+) of 9 done', 'tokens');
  assert (isequal (cellfun (@(t) str2double (t{1}), counted), 1:9), text);
  % the parent's thread counts are its own again
  assert (strcmp (getenv ('OMP_NUM_THREADS'), '12') && isempty (getenv ('OPENBLAS_NUM_THREADS')));

  % Through a stand-in that reports its threads and ends its own process on
  % one image: that image fails, every other is done on 12 / 5 = 2 threads.
  addpath (double_folder);
  unpath = onCleanup (@() rmpath (double_folder));
  folder = fullfile (work, 'ends');
  mkdir (folder);
  for j = 1:9
    imwrite (uint8 (magic (4)), fullfile (folder, sprintf ('%d.png', j)));
  end
  imwrite (uint8 (magic (4)), fullfile (folder, '4 ends-its-process.png'));
  summary = segment_folder (folder, fullfile (work, 'ends out'), 'workers', 5, 'verbose', false);
  ended = strcmp ({summary.file}, '4 ends-its-process.png');
  assert (strcmp (summary(ended).status, 'failed') && ...
          ! isempty (strfind (summary(ended).message, 'worker process ended')), summary(ended).message);
  assert (all (strcmp ({summary(! ended).status}, 'segmented')) && all ([summary(! ended).k] == 2), ...
          mat2str ([summary.k]));
end

function check_bad_input (work, input)
  file = fullfile (work, 'a file');
  write_text (file, 'x');
  out = fullfile (work, 'never made');
  cases = {{fullfile(work, 'no such folder'), out}, 'segment_folder:input'; ...
           {file, out}, 'segment_folder:input'; ...
           {42, out}, 'segment_folder:input'; ...
           {{'a.png', 3}, out}, 'segment_folder:input'; ...
           {input, file}, 'segment_folder:output'; ...
           {input, fullfile(file, 'below')}, 'segment_folder:output'; ...
           {input, ''}, 'segment_folder:output'; ...
           {input, out, 'shard', [4 3]}, 'segment_folder:options'; ...
           {input, out, 'shard', [0 2]}, 'segment_folder:options'; ...
           {input, out, 'shard', [1.5 2]}, 'segment_folder:options'; ...
           {input, out, 'shard', [1 2 3]}, 'segment_folder:options'; ...
           {input, out, 'shard', 'all'}, 'segment_folder:options'; ...
           {input, out, 'workers', 0}, 'segment_folder:options'; ...
           {input, out, 'pictures', 'yes'}, 'segment_folder:options'; ...
           {input, out, 'output', 'x.png'}, 'segment_folder:options'; ...
           {input, out, 'k'}, 'segment_folder:options'; ...
           {input, out, 3, 4}, 'segment_folder:options'; ...
           {input, out, 'kk', 2}, 'segment_folder:options'; ...
           {input, out, 'k', 1.5}, 'segment_folder:options'};
  for c = 1:rows (cases)
    args = cases{c, 1};
    check_id (@() segment_folder (args{:}), cases{c, 2});
  end
  assert (! exist (out, 'file'), 'an output folder was made before the options were checked');
  check_error (@() segment_folder (input, out, 'shard', [4 3]), ...
               'Option ''shard'' must be [i n], whole numbers with 1 <= i <= n; got [4 3].');
  check_error (@() segment_folder (fullfile (work, 'no such folder'), out), ...
               ['The input folder ''' fullfile(work, 'no such folder') ''' does not exist.']);
  if (getuid () != 0)
    % root writes anywhere, so only a plain user sees this one
    locked = fullfile (work, 'locked');
    mkdir (locked);
    chmod_folder (locked, '0555');
    check_id (@() segment_folder (input, locked), 'segment_folder:output');
    chmod_folder (locked, '0755');
  end
end

% ---- helpers ----

function names = output_names (names, failing, pictures)
% The files a complete run writes: the outputs of the images that do not
% fail, and the summary.
  names = names(! ismember (names, failing));
  bases = cellfun (@base_name, names, 'UniformOutput', false);
  files = strcat (bases, '_labels.png');
  if (pictures)
    files = [files; strcat(bases, '_segments.png')];
  end
  names = [files; {'segment_folder.csv'}];
end

function same_outputs (folder, reference, files)
  for f = 1:numel (files)
    if (strcmp (files{f}, 'segment_folder.csv'))
      continue;
    end
    assert (isequal (imread (fullfile (folder, files{f})), imread (fullfile (reference, files{f}))), ...
            [files{f} ' differs from the reference run''s']);
  end
end

function check_csv (file, summary)
% The summary file read back field by field, quotes and all.
  lines = strsplit (fileread (file), "\n");
  assert (strcmp (lines{1}, 'file,k,seconds,status,message') && isempty (lines{end}));
  assert (numel (lines) == numel (summary) + 2, file);
  for j = 1:numel (summary)
    fields = regexp (lines{j + 1}, '(?:^|,)("(?:[^"]|"")*"|[^,]*)', 'tokens');
    fields = cellfun (@(t) unquote (t{1}), fields, 'UniformOutput', false);
    r = summary(j);
    assert (numel (fields) == 5 && strcmp (fields{1}, r.file) && strcmp (fields{4}, r.status) && ...
            (strcmp (fields{5}, r.message) || (isempty (fields{5}) && isempty (r.message))), ...
            lines{j + 1});
    assert (isequal (str2double (fields{2}), r.k) || (isnan (r.k) && isempty (fields{2})), lines{j + 1});
    assert (abs (str2double (fields{3}) - r.seconds) < 1e-3, lines{j + 1});
  end
end

function text = unquote (text)
  if (! isempty (text) && text(1) == '"')
    text = strrep (text(2:end - 1), '""', '"');
  end
end

function b = base_name (file)
  [~, b] = fileparts (file);
end

function names = folder_names (folder)
  entries = dir (folder);
  names = {entries(! [entries.isdir]).name}';
end

function bytes = file_bytes (folder)
% Every file of folder: its bytes by its name.
  bytes = containers.Map ();
  for name = folder_names (folder)'
    fid = fopen (fullfile (folder, name{1}), 'r');
    bytes(name{1}) = fread (fid, Inf, 'uint8=>uint8');
    fclose (fid);
  end
end

function copy_file (source, target)
% Octave's copyfile hands the names to a shell, which expands the $ in them.
  fid = fopen (source, 'r');
  bytes = fread (fid, Inf, 'uint8=>uint8');
  fclose (fid);
  fid = fopen (target, 'w');
  fwrite (fid, bytes);
  fclose (fid);
end

function write_text (file, text)
  fid = fopen (file, 'w');
  fprintf (fid, '%s', text);
  fclose (fid);
end

function chmod_folder (folder, mode)
% Octave has no chmod of its own; popen2 starts the program without a shell.
  [in, out, pid] = popen2 ('chmod', {mode, folder});
  fclose (in);
  fclose (out);
  waitpid (pid);
end

function restore_environment (old)
  names = {'OMP_NUM_THREADS', 'OPENBLAS_NUM_THREADS'};
  for v = 1:2
    if (isempty (old{v}))
      unsetenv (names{v});
    else
      setenv (names{v}, old{v});
    end
  end
end

function remove_work (work)
  confirm_recursive_rmdir (false, 'local');
  rmdir (work, 's');
end
