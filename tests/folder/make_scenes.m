% Writes development scenes for the command-line tests of segment_folder.
% Usage: octave-cli make_scenes.m FOLDER COUNT NR NC
args = argv ();
addpath (fullfile (fileparts (fileparts (mfilename ('fullpath'))), 'quality'));
write_scenes (args{1}, str2double (args{2}), [str2double(args{3}) str2double(args{4})]);
