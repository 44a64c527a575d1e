function names = file_names(folder)
% The names of the files (not folders) in FOLDER, a column. Octave's dir
% stats and dates every entry, seconds for a folder of ten thousand images;
% readdir and one isfolder over them all take a tenth of that.
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  names = readdir(folder);
  names = names(~isfolder(strcat([folder filesep], names)));
else
  entries = dir(folder);
  names = {entries(~[entries.isdir]).name}';
end
end
