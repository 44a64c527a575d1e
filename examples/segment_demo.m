% The demo of `make demo`: segments the bundled sample image into 8 regions
% and writes the picture of the result, printing the time of every stage.
% Usage: octave-cli segment_demo.m <folder of the plug-ins> <output folder>
args = argv ();
here = fileparts (mfilename ('fullpath'));
addpath (args{1});
addpath (here);
output = fullfile (args{2}, 'coins_segments.png');
labels = segment_image (fullfile (here, 'coins.png'), 'k', 8, 'verbose', true, 'output', output);
printf ('%d regions; the picture is %s\n', numel (unique (labels)), output);
