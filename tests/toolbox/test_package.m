% The Octave package as a user installs it: tools/make_package.sh makes the
% tarball, pkg install builds and installs it into a temporary prefix (the
% user's own package list untouched), and after pkg load every plug-in runs
% from the package's folder with its help text and help examples, and so
% does the segmentation example.
% Usage: octave-cli test_package.m <repository root>
args = argv ();
source_root = args{1};
addpath (fileparts (mfilename ('fullpath')));   % toolbox_names, remove_tree
pkg load doctest

work = tempname ();
mkdir (work);
cleanup = onCleanup (@() remove_tree (work));
[status, out] = system (sprintf ('bash "%s" "%s"', ...
                                 fullfile (source_root, 'tools', 'make_package.sh'), work));
assert (status == 0, out);
tarball = strtrim (out);
version = regexp (fileread (fullfile (source_root, 'tools', 'package', 'DESCRIPTION')), ...
                  'Version: *([^\n]+)', 'tokens', 'once'){1};
assert (strcmp (tarball, fullfile (work, ['pixgraph-' version '.tar.gz'])), tarball);

% Install into the temporary prefix only.
prefix = fullfile (work, 'packages');
pkg ('prefix', prefix, prefix);
pkg ('local_list', fullfile (work, 'local_list'));
pkg ('global_list', fullfile (work, 'global_list'));
pkg ('install', '-local', tarball);
pkg ('load', 'pixgraph');
installed = pkg ('list', 'pixgraph');
folder = installed{1}.dir;
assert (! isempty (regexp (fileread (fullfile (folder, 'packinfo', 'DESCRIPTION')), ...
                           '(?m)^License: BSD-3-Clause$')), 'the package names no licence');

cd (tempdir ());
names = {toolbox_names(source_root).name};
for k = 1:numel (names)
  n = names{k};
  assert (strcmp (which (n), fullfile (folder, [n '.mex'])), ['not the package''s plug-in: ' which(n)]);
  assert (strncmp (strtrim (get_help_text (n)), upper (n), numel (n)), ['no help text for ' n]);
end
assert (doctest (names), 'a help example failed against the installed package');

% The segmentation example and its private helpers, when the tree has them.
if (exist (fullfile (source_root, 'examples', 'segment_image.m'), 'file'))
  assert (strcmp (which ('segment_image'), fullfile (folder, 'segment_image.m')));
  image = [zeros(24, 12), ones(24, 12)] + 0.05 * sin ((1:24)' * (1:24));
  labels = segment_image (image, 'k', 2);
  assert (isequal (size (labels), [24 24]));
  assert (isequal (unique (labels(:))', [1 2]), 'the example did not find two regions');
end

pkg ('unload', 'pixgraph');
assert (isempty (which (names{1})), 'pkg unload left the plug-ins on the path');
pkg ('uninstall', '-local', 'pixgraph');
printf ('Octave package: 1 passed, 0 failed\n');
