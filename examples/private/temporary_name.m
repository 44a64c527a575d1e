function name = temporary_name(final)
% The name an output is written under before it is renamed to FINAL: in the
% same folder, so the rename replaces it at once; hidden, with the writer's
% process number, so that two writers never share one; FINAL's extension
% last, since the image writers choose the format by it.
[folder, base, extension] = fileparts(final);
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  pid = getpid();
else
  pid = feature('getpid');
end
name = fullfile(folder, sprintf('.%s%s.%d.tmp%s', base, extension, pid, extension));
end
