% Runs the examples (the ">>" lines) of every plug-in's help text with
% doctest, against the plug-ins in a folder, each beside its help file.
% Usage: octave-cli run_help_examples.m <folder of the .mex files> <repository root>
args = argv ();
addpath (args{1});
addpath (fileparts (mfilename ('fullpath')));   % toolbox_names
pkg load doctest
names = {toolbox_names(args{2}).name};
[passed, total] = doctest (names);
printf ('help examples: %d passed, %d failed\n', passed, total - passed);
exit (passed < total || total == 0);
