function path = absolute_path(path)
% PATH made absolute against the current folder, so that no later look-up
% of it (exist, imread) consults the search path.
if isempty(regexp(path, '^([/\\]|[A-Za-z]:[/\\])', 'once'))
  path = fullfile(pwd, path);
end
end
