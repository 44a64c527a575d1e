function built = pixgraph_build(varargin)
%PIXGRAPH_BUILD  Compile every pixgraph plug-in for the running MATLAB or Octave.
%   PIXGRAPH_BUILD compiles each plug-in listed in plugins.txt with the
%   host's own compiler command, MEX in MATLAB and MKOCTFILE --mex in GNU
%   Octave, into the folder of this script, beside the plug-ins' help files.
%   The files of every host can sit there side by side: NAME.mexa64,
%   NAME.mexw64 and NAME.mexmaca64 from MATLAB, NAME.mex from Octave. Then
%   PIXGRAPH_SETUP puts the folder on the path.
%
%   PIXGRAPH_BUILD(OUTDIR) compiles into OUTDIR instead (made when missing)
%   and copies each plug-in's help file beside it.
%   PIXGRAPH_BUILD(..., '-force') rebuilds every plug-in. Without it a
%   plug-in is rebuilt only when its file is missing or not newer than one
%   of its sources, a header of the tree, plugins.txt or this script.
%   PIXGRAPH_BUILD(..., '-verbose') shows the compiler's commands.
%   PIXGRAPH_BUILD(..., '-single-thread') builds plug-ins that never start a
%   thread, for hosts where threads are unwanted; their results are the same
%   bits. Switching between it and the default rebuilds every plug-in.
%   BUILT = PIXGRAPH_BUILD(...) returns the names of the plug-ins it
%   rebuilt, a cell array of char.
%
%   Large calls share their work among threads that start and end inside
%   the call: as many as maxNumCompThreads in MATLAB, OMP_NUM_THREADS or the
%   cores the process may use in Octave.
%
%   A plug-in that the host has loaded is cleared before it is rebuilt, so
%   the next call runs the new build. MATLAB needs a C++17 compiler set up
%   for MEX (mex -setup C++); Octave needs mkoctfile (Debian: liboctave-dev).
%
%   Errors: pixgraph_build:failed when a plug-in does not compile (the
%   message names it and holds the compiler's output; the plug-ins before
%   it are built); pixgraph:plugins for a malformed line of plugins.txt or
%   octave_flags.txt;
%   pixgraph_build:option for an unknown option;
%   pixgraph_build:outdir when OUTDIR cannot be made.
%
%   Example:
%     cd path/to/pixgraph/matlab
%     pixgraph_build
%     pixgraph_setup
%     help lower_sym_product
%
%   See also PIXGRAPH_SETUP, MEX, MKOCTFILE.
here = fileparts(mfilename('fullpath'));
root = fileparts(here);
[outdir, force, verbose, single] = read_arguments(here, varargin);
isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
flags = host_flags(root, isOctave, single);
% The flags of the last build in outdir: other flags rebuild everything.
stamp = fullfile(outdir, '.pixgraph_build_flags');
force = force || ~strcmp(read_text(stamp), strjoin(flags.args, ' '));
if isOctave
  ext = 'mex';
else
  ext = mexext;
end

plugins = read_name_lists(fullfile(root, 'plugins.txt'), 'sources');
% Every plug-in depends on the whole list, this script (its flags) and
% every header the sources may include, as the CMake build counts them.
common = [{fullfile(root, 'plugins.txt'), [mfilename('fullpath') '.m']}, ...
          tree_headers(root, plugins), absolute(root, flags.depends)];

here_cd = pwd;
restore = onCleanup(@() cd(here_cd));
% Compile from the repository root on relative paths, so the plug-ins'
% messages name their sources by repository path.
cd(root);
built = {};
for k = 1:numel(plugins)
  name = plugins(k).name;
  target = fullfile(outdir, [name '.' ext]);
  sources = [plugins(k).sources, flags.sources];
  if force || is_stale(target, [absolute(root, sources), common])
    clear_plugin(name);
    fprintf('pixgraph_build: compiling %s\n', name);
    if isOctave
      compile_octave(name, target, sources, flags, verbose);
    else
      compile_matlab(name, outdir, sources, flags, verbose);
    end
    built{end + 1} = name; %#ok<AGROW>
  end
  copy_help(here, outdir, name);
end
write_text(stamp, strjoin(flags.args, ' '));
if isempty(built)
  fprintf('pixgraph_build: all %d plug-ins are up to date in %s\n', numel(plugins), outdir);
else
  fprintf('pixgraph_build: %d of %d plug-ins compiled into %s\n', numel(built), ...
          numel(plugins), outdir);
end
if nargout == 0
  clear built;
end
end

% ---------------------------------------------------------------------------
% Per-host compile and link flags: the one place for a define, a library or
% a platform's flag; Octave's come from octave_flags.txt, which the CMake
% build of the Octave plug-ins reads too. Fields:
%   cxxflags  added to the compiler's own C++ flags
%   ldflags   added to the linker's own flags
%   args      further arguments of the mex or mkoctfile command
%   sources   compiled into every plug-in (repository paths)
%   depends   further files every plug-in is rebuilt after (repository paths)
% ---------------------------------------------------------------------------
function flags = host_flags(root, isOctave, single)
% -ffp-contract=off (GCC and clang; MSVC does not fuse by default): no
% multiplication and addition fused into one rounding, which the compiler
% might do in one form of a product and not in another whose results must be
% the same bits, as in the CMake build (and in octave_flags.txt).
flags = struct('cxxflags', '-std=c++17 -ffp-contract=off', 'ldflags', '', 'args', {{}}, ...
               'sources', {{}}, 'depends', {{}});
if isOctave
  octave = read_name_lists(fullfile(root, 'octave_flags.txt'), 'flags');
  setting = @(name) [octave(strcmp({octave.name}, name)).flags];
  flags.cxxflags = strjoin(setting('cxxflags'), ' ');
  flags.args = setting('args');
  flags.sources = setting('sources');
  % The flags' own file: a change of it is a change of flags.
  flags.depends = {'octave_flags.txt'};
  if isunix && ~ismac
    flags.ldflags = strjoin(setting('ldflags_linux'), ' ');
    flags.depends = [flags.depends, setting('depends_linux')];
  end
else
  % -R2017b: the separate-complex API (mxGetPr/mxGetPi) the plug-ins are
  % written for, as in Octave; in MATLAB it implies -largeArrayDims.
  flags.args = {'-R2017b', '-Iinclude', '-I.'};
  if isunix && ~ismac
    % MATLAB on Linux loads its own, older libstdc++ first.
    flags.ldflags = '-static-libstdc++';
  elseif ispc
    % MSVC takes its C++ flags from COMPFLAGS, and needs C++17 asked for;
    % windows.h without its min and max macros, as in the CMake build.
    flags.args = [flags.args, {'COMPFLAGS=$COMPFLAGS /std:c++17', '-DNOMINMAX'}];
  end
end
if single
  flags.args{end + 1} = '-DPIXGRAPH_SINGLE_THREAD';
end
end

function text = read_text(file)
text = '';
f = fopen(file, 'r');
if f >= 0
  text = fgetl(f);
  fclose(f);
  if ~ischar(text)
    text = '';
  end
end
end

function write_text(file, text)
f = fopen(file, 'w');
if f >= 0
  fprintf(f, '%s\n', text);
  fclose(f);
end
end

function compile_octave(name, target, sources, flags, verbose)
% mkoctfile reads CXXFLAGS and LDFLAGS from the environment, in place of its
% own: keep its own and add ours, for this call only.
saved = {getenv('CXXFLAGS'), getenv('LDFLAGS')};
restore = onCleanup(@() restore_env(saved));
setenv('CXXFLAGS', [strtrim(mkoctfile('-p', 'CXXFLAGS')) ' ' flags.cxxflags]);
setenv('LDFLAGS', [strtrim(mkoctfile('-p', 'LDFLAGS')) ' ' flags.ldflags]);
args = [{'--mex', '-o', target}, flags.args, sources];
if verbose
  args = [{'-v'}, args];
end
% The mkoctfile program itself, as Octave's mkoctfile function keeps only
% its standard output and the compiler reports on the error stream. (feval:
% MATLAB reads the whole file, and a name starting with _ stops it.)
command = ['"' fullfile(feval('__octave_config_info__', 'bindir'), 'mkoctfile') '"'];
for k = 1:numel(args)
  command = [command ' "' args{k} '"']; %#ok<AGROW>
end
[status, out] = system([command ' 2>&1']);
if verbose && ~isempty(out)
  fprintf('%s', out);
end
if status ~= 0
  error('pixgraph_build:failed', 'pixgraph_build: building %s failed:\n%s', name, out);
end
end

function restore_env(saved)
setenv('CXXFLAGS', saved{1});
setenv('LDFLAGS', saved{2});
end

function compile_matlab(name, outdir, sources, flags, verbose)
args = [flags.args, {['CXXFLAGS=$CXXFLAGS ' flags.cxxflags], '-outdir', outdir, ...
        '-output', name}];
if ~isempty(flags.ldflags)
  args{end + 1} = ['LDFLAGS=$LDFLAGS ' flags.ldflags];
end
if verbose
  args = [{'-v'}, args];
end
try
  mex(args{:}, sources{:});
catch err
  error('pixgraph_build:failed', 'pixgraph_build: building %s failed:\n%s', name, err.message);
end
end

% Unloads a plug-in the host holds, so that it can be replaced and the next
% call loads the new file.
function clear_plugin(name)
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  clear('-f', name);
else
  clear(name);
end
end

function stale = is_stale(target, depends)
t = dir(target);
stale = isempty(t);
k = 1;
while ~stale && k <= numel(depends)
  d = dir(depends{k});
  % A missing source is the compiler's to report; a file as new as the
  % plug-in may have been written after it, within the same second.
  stale = isempty(d) || d(1).datenum >= t(1).datenum;
  k = k + 1;
end
end

function copy_help(here, outdir, name)
help_file = fullfile(here, [name '.m']);
if strcmp(here, outdir) || ~exist(help_file, 'file')
  return;
end
copy = fullfile(outdir, [name '.m']);
d = dir(copy);
if isempty(d) || d(1).datenum < getfield(dir(help_file), 'datenum') %#ok<GFLD>
  copyfile(help_file, copy);
end
end

function [outdir, force, verbose, single] = read_arguments(here, args)
outdir = here;
force = false;
verbose = false;
single = false;
for k = 1:numel(args)
  a = args{k};
  if ~ischar(a) || isempty(a)
    error('pixgraph_build:option', 'pixgraph_build: options are text, such as ''-force''');
  elseif strcmp(a, '-force')
    force = true;
  elseif strcmp(a, '-verbose')
    verbose = true;
  elseif strcmp(a, '-single-thread')
    single = true;
  elseif a(1) == '-'
    error('pixgraph_build:option', ['pixgraph_build: unknown option ''%s''; expected ' ...
          '''-force'', ''-verbose'' or ''-single-thread'''], a);
  else
    outdir = a;
  end
end
if ~exist(outdir, 'dir')
  [ok, msg] = mkdir(outdir);
  if ~ok
    error('pixgraph_build:outdir', 'pixgraph_build: cannot make the folder %s: %s', outdir, msg);
  end
end
% The absolute path, wherever the call started.
start = pwd;
cd(outdir);
outdir = pwd;
cd(start);
end

% The headers under include/ and beside every plug-in source.
function files = tree_headers(root, plugins)
files = headers_in(fullfile(root, 'include'), true);
folders = {};
for k = 1:numel(plugins)
  for s = 1:numel(plugins(k).sources)
    folders{end + 1} = fileparts(plugins(k).sources{s}); %#ok<AGROW>
  end
end
folders = unique(folders);
for k = 1:numel(folders)
  if ~isempty(folders{k}) && ~strcmp(folders{k}, 'include')
    files = [files, headers_in(fullfile(root, folders{k}), false)]; %#ok<AGROW>
  end
end
files = unique(files);
end

function files = headers_in(folder, recursive)
files = {};
entries = dir(folder);
for k = 1:numel(entries)
  name = entries(k).name;
  if entries(k).isdir
    if recursive && ~strcmp(name, '.') && ~strcmp(name, '..')
      files = [files, headers_in(fullfile(folder, name), true)]; %#ok<AGROW>
    end
  elseif numel(name) > 2 && strcmp(name(end - 1:end), '.h')
    files{end + 1} = fullfile(folder, name); %#ok<AGROW>
  end
end
end

function paths = absolute(root, relative)
paths = cell(1, numel(relative));
for k = 1:numel(relative)
  paths{k} = fullfile(root, relative{k});
end
end
