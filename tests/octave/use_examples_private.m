function done = use_examples_private (names)
% Copies the examples' private functions (all, or the files of the cell
% NAMES) into a new temporary folder and puts it on the path, so that a test
% can call them; when DONE is cleared (at the end of the caller), the folder
% leaves the path and is deleted.
  here = fileparts (mfilename ('fullpath'));
  private = fullfile (here, '..', '..', 'examples', 'private');
  if (nargin < 1)
    names = {dir(fullfile (private, '*.m')).name};
  end
  folder = tempname ();
  mkdir (folder);
  for k = 1:numel (names)
    copy_plain (fullfile (private, names{k}), fullfile (folder, names{k}));
  end
  addpath (folder);
  done = onCleanup (@() leave (folder));
end

function leave (folder)
  rmpath (folder);
  remove_folder (folder);
end
