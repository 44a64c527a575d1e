% segment_folder from a command line, for batch systems and loops over hosts.
% Usage: octave-cli segment_folder_run.m INPUT OUTPUT [NAME VALUE ...]
% Each VALUE is taken as a number (or numbers: "2 4", "2,4") when it reads
% as one, as true or false when it says so, and as text otherwise:
%   octave-cli tools/cluster/segment_folder_run.m photos out k 6 pictures true shard "2 4"
% The plug-ins are taken from PIXGRAPH_PLUGINS, by default build/octave of
% this tree. Ends with status 1 when segment_folder stops with an error
% (bad options, a missing folder); failed images are in the summary, and
% leave the status 0.
args = argv ();
if (numel (args) < 2 || mod (numel (args), 2) != 0)
  fprintf (stderr, 'usage: octave-cli segment_folder_run.m INPUT OUTPUT [NAME VALUE ...]\n');
  exit (2);
end
root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
plugins = getenv ('PIXGRAPH_PLUGINS');
if (isempty (plugins))
  plugins = fullfile (root, 'build', 'octave');
end
addpath (plugins);
addpath (fullfile (root, 'examples'));
options = args(3:end);
for v = 2:2:numel (options)
  text = options{v};
  numbers = str2double (regexp (strtrim (text), '[\s,]+', 'split'));
  if (any (strcmpi (text, {'true', 'false'})))
    options{v} = strcmpi (text, 'true');
  elseif (! isempty (strtrim (text)) && all (! isnan (numbers)))
    options{v} = numbers;
  end
end
try
  segment_folder (args{1}, args{2}, options{:});
catch err
  fprintf (stderr, 'segment_folder_run: %s\n', err.message);
  exit (1);
end
exit (0);
