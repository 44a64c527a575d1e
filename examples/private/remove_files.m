function remove_files(files)
% Deletes those of FILES that exist, by their exact names: Octave's and
% MATLAB's delete expand wildcards, which a file name may hold.
for f = 1:numel(files)
  if isempty(files{f}) || exist(files{f}, 'file') ~= 2
    continue;
  end
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    [~, ~] = unlink(files{f});
  elseif usejava('jvm')
    java.io.File(files{f}).delete();
  elseif ~any(files{f} == '*')
    delete(files{f});
  end
end
end
