% The build and setup scripts of matlab/ as a user runs them, in a copy of
% the source tree with one probe plug-in added: every plug-in compiled and
% callable after pixgraph_setup, with its help text; nothing rebuilt when
% nothing changed; exactly the plug-ins of a changed source rebuilt, and the
% new build running without a restart; the single-threaded build; a compile error reported with the
% plug-in's name and the compiler's text; the example on the path.
% Usage: octave-cli test_build_script.m <repository root>
args = argv ();
source_root = args{1};
addpath (fullfile (source_root, 'tests', 'octave'));   % check_id
addpath (fileparts (mfilename ('fullpath')));          % toolbox_names, write_text
pkg load doctest

tree = tempname ();
mkdir (tree);
cleanup = onCleanup (@() remove_tree (tree));
names = toolbox_names (source_root);
plugin_dirs = {};
for k = 1:numel (names)
  for s = 1:numel (names(k).sources)
    plugin_dirs{end+1} = strtok (names(k).sources{s}, '/');
  end
end
entries = unique ([{'plugins.txt', 'octave_flags.txt', 'matlab', 'host', 'include', 'examples'}, ...
                   plugin_dirs]);
for k = 1:numel (entries)
  if (exist (fullfile (source_root, entries{k})))
    [status, out] = system (sprintf ('cp -rp "%s" "%s"', fullfile (source_root, entries{k}), tree));
    assert (status == 0, out);
  end
end
% What an earlier build left in the source tree is not part of a fresh clone.
system (sprintf ('rm -f "%s"/*.mex*', fullfile (tree, 'matlab')));

% The probe returns a number that the test changes between builds.
mkdir (fullfile (tree, 'probe'));
probe = fullfile (tree, 'probe', 'pixgraph_probe.cpp');
write_probe = @(body) write_text (probe, ['#include "mex.h"' "\n" ...
  'void mexFunction(int, mxArray *plhs[], int, const mxArray *[]) {' body '}' "\n"]);
write_probe ('plhs[0] = mxCreateDoubleScalar(1);');
fid = fopen (fullfile (tree, 'plugins.txt'), 'a');
fprintf (fid, 'pixgraph_probe: probe/pixgraph_probe.cpp\n');
fclose (fid);
all_names = [{names.name}, {'pixgraph_probe'}];

% A fresh build from the matlab/ folder, then the path from anywhere.
cd (fullfile (tree, 'matlab'));
built = pixgraph_build ();
assert (isequal (sort (built), sort (all_names)), 'the first build did not compile every plug-in');
pixgraph_setup ();
cd (tempdir ());
folder = fullfile (tree, 'matlab');
for k = 1:numel (names)
  n = names(k).name;
  assert (strcmp (which (n), fullfile (folder, [n '.mex'])), ['not the built plug-in: ' which(n)]);
  % help shows the help file's text, whose first line names the function.
  text = get_help_text (n);
  assert (strncmp (strtrim (text), upper (n), numel (n)), ['no help text for ' n]);
  assert (! isempty (strfind (text, 'See also')), ['no See also in the help of ' n]);
end
% The segmentation example is on the path too.
if (exist (fullfile (tree, 'examples', 'segment_image.m'), 'file'))
  assert (strcmp (which ('segment_image'), fullfile (tree, 'examples', 'segment_image.m')));
end
% The examples of every help text run against this build.
assert (doctest ({names.name}), 'a help example failed against the script''s build');

% Nothing changed: nothing rebuilt.
assert (isempty (pixgraph_build ()), 'a second build recompiled plug-ins');

% A source shared by three plug-ins: those three rebuilt, no other.
[status, out] = system (sprintf ('touch "%s"', fullfile (tree, 'fit', 'projections.cpp')));
assert (status == 0, out);
built = pixgraph_build ();
assert (isequal (sort (built), {'coarse_to_fine_fit', 'simplex_projection', 'tile_sweep_fit'}), ...
        ['rebuilt after a change of fit/projections.cpp: ' strjoin(built, ', ')]);

% A loaded plug-in is replaced by its new build within the same session.
assert (pixgraph_probe () == 1);
write_probe ('plhs[0] = mxCreateDoubleScalar(2);');
assert (isequal (pixgraph_build (), {'pixgraph_probe'}));
assert (pixgraph_probe () == 2, 'the old build of a rebuilt plug-in still runs');

% The single-threaded build: every plug-in rebuilt, and the same bits as
% the threaded build on a product large enough to be shared among threads.
[rows, starts] = window_pair_map ([120 150], 5);
W = pixel_pair_weights (rows, starts, struct ('mode', 'F', 'F', (1:18000)' / 18000));
x = cos ((1:18000)');
threaded = lower_sym_product (x, W);
built = pixgraph_build ('-single-thread');
assert (isequal (sort (built), sort (all_names)), 'the single-threaded build did not rebuild all');
assert (isequal (lower_sym_product (x, W), threaded), 'the single-threaded build gives other bits');
assert (isempty (pixgraph_build ('-single-thread')), 'a second single-threaded build recompiled');

% A compile error names the plug-in and carries the compiler's message
% (the build, back to the default flags, compiles every plug-in first).
write_probe ('plhs[0] = undeclared_name;');
try
  pixgraph_build ();
  error ('a compile error was not reported');
catch err
  assert (strcmp (err.identifier, 'pixgraph_build:failed'), err.message);
  assert (! isempty (strfind (err.message, 'pixgraph_probe')), err.message);
  assert (! isempty (strfind (err.message, 'undeclared_name')), err.message);
end

check_id (@() pixgraph_build ('-fast'), 'pixgraph_build:option');
% Setup warns about a folder without builds.
empty = fullfile (tree, 'empty');
mkdir (empty);
lastwarn ('');
pixgraph_setup (empty);
[~, id] = lastwarn ();
assert (strcmp (id, 'pixgraph_setup:notBuilt'), 'no warning for a folder without plug-ins');
printf ('build and setup scripts: 1 passed, 0 failed\n');
