% The demo of `make demo`: segments the bundled sample image into 8 regions
% and writes the picture of the result, printing the time and peak memory
% of every stage. An Octave script (argv, printf); from MATLAB, call
% segment_image as the README shows.
% Usage: octave-cli segment_demo.m <folder of the plug-ins> <output folder>
args = argv ();
examples = fullfile (fileparts (fileparts (mfilename ('fullpath'))), 'examples');
addpath (args{1});
addpath (examples);
output = fullfile (args{2}, 'coins_segments.png');
[labels, k] = segment_image (fullfile (examples, 'coins.png'), 'k', 8, 'verbose', true, ...
                             'output', output);
printf ('%d regions; the picture is %s\n', k, output);
% an explicit exit: Octave's own exit after image functions were loaded
% prints a spurious "ignoring const execution_exception" line
exit (0);
