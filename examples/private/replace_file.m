function replace_file(source, target)
% Renames SOURCE to TARGET, replacing it: one step, so TARGET is always
% either the old file or the new one whole. Octave's movefile goes through
% a shell, rename does not; MATLAB's movefile is its own.
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  [status, message] = rename(source, target);
  ok = status == 0;
else
  [ok, message] = movefile(source, target, 'f');
end
if ~ok
  error('segment_folder:write', 'Cannot rename %s to %s: %s', source, target, message);
end
end
