function pixgraph_build(outdir, varargin)
% PIXGRAPH_BUILD  Build every pixgraph plug-in for the running host.
%   pixgraph_build() compiles each plug-in listed in plugins.txt with the
%   host's own mex command and puts the files into the repository's matlab/
%   folder (or into OUTDIR), ready for addpath. Works in MATLAB and in GNU
%   Octave (which needs the liboctave-dev package for mkoctfile).
%
%   Large calls share their work among threads that start and end inside
%   the call: as many as maxNumCompThreads in MATLAB, OMP_NUM_THREADS or the
%   cores in Octave. pixgraph_build(OUTDIR, '-single-thread') builds
%   plug-ins that never start a thread, for hosts where threads are
%   unwanted; their results are the same bits.
%
%   Example:
%     cd path/to/pixgraph/matlab
%     pixgraph_build
%     addpath(pwd)
root = fileparts(fileparts(mfilename('fullpath')));
if nargin < 1 || isempty(outdir)
  outdir = fullfile(root, 'matlab');
end
defines = {};
for k = 1:numel(varargin)
  if strcmp(varargin{k}, '-single-thread')
    defines{end+1} = '-DPIXGRAPH_SINGLE_THREAD'; %#ok<AGROW>
  else
    error('pixgraph_build:option', 'Unknown option ''%s''; the option is ''-single-thread''.', ...
          varargin{k});
  end
end
isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
lines = strsplit(fileread(fullfile(root, 'plugins.txt')), sprintf('\n'));
here = pwd;
cleanup = onCleanup(@() cd(here));
% Build from the repository root, so messages name sources by their
% repository path.
cd(root);
for k = 1:numel(lines)
  line = strtrim(lines{k});
  if isempty(line) || line(1) == '#'
    continue;
  end
  parts = strsplit(line, ':');
  name = strtrim(parts{1});
  sources = strsplit(strtrim(parts{2}));
  if isOctave
    % Octave has no mexVersion of its own; MATLAB's mex adds it.
    sources{end+1} = 'host/plugin_version.cpp'; %#ok<AGROW>
    target = fullfile(outdir, [name '.mex']);
    args = [{'--mex', '-Iinclude', '-I.'}, defines, {'-o', target}, sources];
    fprintf('mkoctfile %s\n', name);
    [out, status] = mkoctfile(args{:});
    if status ~= 0
      error('pixgraph_build:failed', 'Building %s failed:\n%s', name, out);
    end
  else
    fprintf('mex %s\n', name);
    mex('-largeArrayDims', 'CXXFLAGS=$CXXFLAGS -std=c++17', '-Iinclude', '-I.', defines{:}, ...
        '-outdir', outdir, '-output', name, sources{:});
  end
end
end
