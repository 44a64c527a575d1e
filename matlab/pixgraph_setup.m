function pixgraph_setup(folder)
%PIXGRAPH_SETUP  Put the pixgraph plug-ins and the segmentation example on the path.
%   PIXGRAPH_SETUP adds the folder of this script, where PIXGRAPH_BUILD puts
%   the plug-ins beside their help files, and the repository's examples
%   folder to the front of the search path for this session; SAVEPATH keeps
%   them for the next ones.
%   PIXGRAPH_SETUP(FOLDER) adds FOLDER, an output folder given to
%   PIXGRAPH_BUILD, in place of the script's folder.
%
%   It warns (pixgraph_setup:notBuilt), naming them, when plug-ins of
%   plugins.txt have no file for the running host in the folder: run
%   PIXGRAPH_BUILD first.
%
%   Errors: pixgraph_setup:folder when FOLDER is not a folder.
%
%   Example:
%     cd path/to/pixgraph/matlab
%     pixgraph_build
%     pixgraph_setup
%     W = lattice_adjacency(3, 4);
%
%   See also PIXGRAPH_BUILD, ADDPATH, SAVEPATH.
here = fileparts(mfilename('fullpath'));
root = fileparts(here);
if nargin < 1
  folder = here;
end
if ~ischar(folder) || ~exist(folder, 'dir')
  error('pixgraph_setup:folder', 'pixgraph_setup: %s is not a folder', char(folder));
end
start = pwd;
cd(folder);
folder = pwd;
cd(start);

if exist('OCTAVE_VERSION', 'builtin') ~= 0
  ext = 'mex';
else
  ext = mexext;
end
missing = {};
plugins = read_name_lists(fullfile(root, 'plugins.txt'), 'sources');
for k = 1:numel(plugins)
  if ~exist(fullfile(folder, [plugins(k).name '.' ext]), 'file')
    missing{end + 1} = plugins(k).name; %#ok<AGROW>
  end
end
if ~isempty(missing)
  warning('pixgraph_setup:notBuilt', ...
          'pixgraph_setup: no .%s file in %s for %s; run pixgraph_build first', ...
          ext, folder, strjoin(missing, ', '));
end

examples = fullfile(root, 'examples');
if exist(examples, 'dir')
  addpath(examples);
end
% Last, so that the plug-ins come first on the path.
addpath(folder);
end
