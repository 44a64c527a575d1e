% The demo of `make demo`: segments the bundled sample image into 8 regions
% and writes the picture of the result, printing the time and peak memory
% of every stage. An Octave script (argv, printf); from MATLAB, call
% segment_image as the README shows.
% Usage: octave-cli --no-history segment_demo.m <plug-ins folder> <output folder>
% (Octave 7 without --no-history ends with "error: ignoring const
% execution_exception& while preparing to exit" when the folder of its
% history file, ~/.local/share/octave, does not exist; the run is not hurt.)
args = argv ();
examples = fullfile (fileparts (fileparts (mfilename ('fullpath'))), 'examples');
addpath (args{1});
addpath (examples);
output = fullfile (args{2}, 'coins_segments.png');
[labels, k] = segment_image (fullfile (examples, 'coins.png'), 'k', 8, 'verbose', true, ...
                             'output', output);
printf ('%d regions; the picture is %s\n', k, output);
exit (0);
